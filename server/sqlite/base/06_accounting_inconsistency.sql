-- Inconsistencies of a failed accounting posting, per connection (sessao_id()
-- is a random key of the connection). The functions registra_pendencia_contabil,
-- pkg_inconsistencia_contabil_grava_inconsistencia and
-- pkg_inconsistencia_contabil_zera_inconsistencia work on these tables.

create table if not exists talmo_fis.contabilizacao_pendencia (
  id integer primary key,
  sessao_id text not null,
  codigo_empresa integer,
  data text,
  chave numeric,
  especie text,
  documento text,
  descricao_erro text,
  registrado_em text not null default (datetime('now', 'localtime'))
);
create index if not exists talmo_fis.contabilizacao_pendencia_sessao
  on contabilizacao_pendencia (sessao_id);

create table if not exists talmo_fis.inconsistencia_contabilizacao_geral (
  id integer primary key,
  sessao_id text not null,
  codigo_empresa integer,
  data text,
  chave numeric,
  especie text,
  documento text,
  descricao_erro text,
  registrado_em text not null default (datetime('now', 'localtime'))
);
create index if not exists talmo_fis.inconsistencia_contabilizacao_sessao
  on inconsistencia_contabilizacao_geral (sessao_id);

-- The list as the module reads and clears it: this connection's rows only.
create view if not exists talmo_fis.inconsistencia_contabilizacao as
  select codigo_empresa, data, chave, especie, documento, descricao_erro
    from inconsistencia_contabilizacao_geral
   where sessao_id = sessao_id();

create trigger if not exists talmo_fis.inconsistencia_contabilizacao_insere
instead of insert on inconsistencia_contabilizacao
begin
  insert into inconsistencia_contabilizacao_geral
    (sessao_id, codigo_empresa, data, chave, especie, documento, descricao_erro)
  values (sessao_id(), new.codigo_empresa, new.data, new.chave, new.especie, new.documento, new.descricao_erro);
end;

-- The view has no key: a deleted row takes its identical twins with it,
-- which is what deleting all of them row by row ends in anyway.
create trigger if not exists talmo_fis.inconsistencia_contabilizacao_exclui
instead of delete on inconsistencia_contabilizacao
begin
  delete from inconsistencia_contabilizacao_geral
   where sessao_id = sessao_id()
     and codigo_empresa is old.codigo_empresa
     and data is old.data
     and chave is old.chave
     and especie is old.especie
     and documento is old.documento
     and descricao_erro is old.descricao_erro;
end;
