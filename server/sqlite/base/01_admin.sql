-- Persistent administration tables (file <main>.talmo_adm).

create table if not exists talmo_adm.configuracao (
  chave text primary key,
  valor text
);

-- Which database user may work with which company; names compare without
-- regard to case.
create table if not exists talmo_adm.usuario_empresa (
  usuario text not null,
  codigo_empresa integer not null,
  primary key (usuario, codigo_empresa)
);

-- Raw failure text -> user text; see pkg_erro_mensagem_erro.
create table if not exists talmo_adm.mensagem_erro (
  id text primary key,
  codigo text check (codigo is null or (codigo <> '' and codigo not glob '*[^A-Za-z0-9-]*')),
  padrao text,
  prioridade integer not null default 100,
  mensagem text not null,
  check (codigo is not null or padrao is not null)
);
