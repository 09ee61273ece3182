-- Inconsistencies of a failed accounting posting, per database session.
--
-- The posting records each problem it meets with registra_pendencia_contabil
-- (pending rows of this session). grava_inconsistencia moves the session's
-- pending rows into the list that the inconsistency window shows;
-- zera_inconsistencia clears the session's list and pending rows. Rows of
-- sessions whose backend is gone are purged on the next insert.

create table if not exists talmo_fis.contabilizacao_pendencia (
  id bigint generated always as identity primary key,
  sessao_pid integer not null default pg_catalog.pg_backend_pid(),
  sessao_id varchar(100) not null default talmo.sessao_id(),
  codigo_empresa integer,
  data date,
  chave numeric,
  especie varchar(60),
  documento varchar(60),
  descricao_erro varchar(4000),
  registrado_em timestamp not null default localtimestamp
);
create index if not exists contabilizacao_pendencia_sessao on talmo_fis.contabilizacao_pendencia (sessao_id);
revoke all on talmo_fis.contabilizacao_pendencia from public, talmo_user;
create or replace trigger contabilizacao_pendencia_purga
  after insert on talmo_fis.contabilizacao_pendencia
  for each statement execute function talmo_adm.purga_sessoes_encerradas();

create table if not exists talmo_fis.inconsistencia_contabilizacao_geral (
  id bigint generated always as identity primary key,
  sessao_pid integer not null default pg_catalog.pg_backend_pid(),
  sessao_id varchar(100) not null default talmo.sessao_id(),
  codigo_empresa integer,
  data date,
  chave numeric,
  especie varchar(60),
  documento varchar(60),
  descricao_erro varchar(4000),
  registrado_em timestamp not null default localtimestamp
);
create index if not exists inconsistencia_contabilizacao_sessao
  on talmo_fis.inconsistencia_contabilizacao_geral (sessao_id);
revoke all on talmo_fis.inconsistencia_contabilizacao_geral from public, talmo_user;
create or replace trigger inconsistencia_contabilizacao_purga
  after insert on talmo_fis.inconsistencia_contabilizacao_geral
  for each statement execute function talmo_adm.purga_sessoes_encerradas();

-- The list as the module reads and clears it: this session's rows only.
create or replace view talmo_fis.inconsistencia_contabilizacao as
  select codigo_empresa, data, chave, especie, documento, descricao_erro
    from talmo_fis.inconsistencia_contabilizacao_geral
   where sessao_id = talmo.sessao_id();
grant select, insert, delete on talmo_fis.inconsistencia_contabilizacao to talmo_user;

create or replace function talmo_fis.registra_pendencia_contabil(
  p_codigo_empresa numeric, p_data date, p_chave numeric,
  p_especie text, p_documento text, p_descricao_erro text) returns integer
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
begin
  insert into talmo_fis.contabilizacao_pendencia
    (codigo_empresa, data, chave, especie, documento, descricao_erro)
  values (p_codigo_empresa, p_data, p_chave, p_especie, p_documento, p_descricao_erro);
  return 1;
end
$$;

create or replace function talmo_fis.pkg_inconsistencia_contabil_grava_inconsistencia() returns integer
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_sessao text := talmo.sessao_id();
  v_quantidade integer;
begin
  insert into talmo_fis.inconsistencia_contabilizacao_geral
    (codigo_empresa, data, chave, especie, documento, descricao_erro)
  select p.codigo_empresa, p.data, p.chave, p.especie, p.documento, p.descricao_erro
    from talmo_fis.contabilizacao_pendencia p
   where p.sessao_id = v_sessao
   order by p.id;
  get diagnostics v_quantidade = row_count;
  delete from talmo_fis.contabilizacao_pendencia p where p.sessao_id = v_sessao;
  return v_quantidade;
end
$$;

create or replace function talmo_fis.pkg_inconsistencia_contabil_zera_inconsistencia() returns integer
language plpgsql security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_sessao text := talmo.sessao_id();
  v_quantidade integer;
begin
  delete from talmo_fis.inconsistencia_contabilizacao_geral i where i.sessao_id = v_sessao;
  get diagnostics v_quantidade = row_count;
  delete from talmo_fis.contabilizacao_pendencia p where p.sessao_id = v_sessao;
  return v_quantidade;
end
$$;

-- They write with the owner's rights: only the role may call them.
revoke execute on function talmo_fis.registra_pendencia_contabil(numeric, date, numeric, text, text, text),
  talmo_fis.pkg_inconsistencia_contabil_grava_inconsistencia(),
  talmo_fis.pkg_inconsistencia_contabil_zera_inconsistencia() from public;
grant execute on function talmo_fis.registra_pendencia_contabil(numeric, date, numeric, text, text, text),
  talmo_fis.pkg_inconsistencia_contabil_grava_inconsistencia(),
  talmo_fis.pkg_inconsistencia_contabil_zera_inconsistencia() to talmo_user;
