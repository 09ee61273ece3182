-- Session identity, per-session parameter rows (talmo.talmo_session) and dual.

-- Key of the current database session: the backend pid plus a random token
-- kept in a session setting, so a reused pid never inherits old rows. A pool
-- that discards the session's settings starts a new key.
create or replace function talmo.sessao_id() returns text
language plpgsql stable as $$
declare
  v_id text := pg_catalog.current_setting('talmo.sessao_id', true);
begin
  if v_id is null or v_id = '' then
    v_id := pg_catalog.pg_backend_pid()::text || ':' || pg_catalog.gen_random_uuid()::text;
    perform pg_catalog.set_config('talmo.sessao_id', v_id, false);
  end if;
  return v_id;
end
$$;

-- Removes the rows of sessions whose backend is gone. Used as a statement
-- trigger on every table keyed by session (column sessao_pid).
create or replace function talmo_adm.purga_sessoes_encerradas() returns trigger
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  -- The backend list is cached per transaction; a fresh one keeps rows of
  -- sessions that started since.
  perform pg_catalog.pg_stat_clear_snapshot();
  execute format(
    'delete from %I.%I t where not exists '
    '(select 1 from pg_catalog.pg_stat_activity a where a.pid = t.sessao_pid)',
    tg_table_schema, tg_table_name);
  return null;
end
$$;

create table if not exists talmo_adm.sessao_parametro (
  id bigint generated always as identity primary key,
  sessao_pid integer not null default pg_catalog.pg_backend_pid(),
  sessao_id varchar(100) not null default talmo.sessao_id(),
  name varchar(255) not null,
  c_value varchar(4000),
  n_value numeric
);
create index if not exists sessao_parametro_sessao on talmo_adm.sessao_parametro (sessao_id);
revoke all on talmo_adm.sessao_parametro from public;

create or replace trigger sessao_parametro_purga
  after insert on talmo_adm.sessao_parametro
  for each statement execute function talmo_adm.purga_sessoes_encerradas();

-- What the host writes and the module reads: only this session's rows.
-- A simple view, so plain insert, update and delete go through it.
create or replace view talmo.talmo_session as
  select name, c_value, n_value
    from talmo_adm.sessao_parametro
   where sessao_id = talmo.sessao_id();
grant select, insert, update, delete on talmo.talmo_session to talmo_user;

create or replace view talmo.dual as select 'X'::varchar(1) as dummy;
grant select on talmo.dual to public;
