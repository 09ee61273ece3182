-- Run on every connection after the schemas are attached. The schema talmo is
-- an in-memory database of this connection, so its rows belong to it alone.
create table if not exists talmo.talmo_session (
  name text not null,
  c_value text,
  n_value numeric
);
create table if not exists talmo.dual (dummy text);
insert into talmo.dual (dummy) select 'X' where not exists (select 1 from talmo.dual);
create temp table if not exists dual (dummy text);
insert into temp.dual (dummy) select 'X' where not exists (select 1 from temp.dual);
-- Keys of the derived rows a refresh makes anew (atualizar_derivados()).
create temp table if not exists dre_chave (chave bigint);
