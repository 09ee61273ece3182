create table if not exists talmo_fis.empresa (
  codigo_empresa integer primary key,
  razao_social text not null,
  nome_fantasia text,
  cnpj text,
  cidade text,
  uf text,
  logotipo blob
);
