-- Companies, company permissions by database user, the session's current
-- company, user, clock, national-language settings and role switch.

create table if not exists talmo_fis.empresa (
  codigo_empresa integer primary key,
  razao_social varchar(120) not null,
  nome_fantasia varchar(60),
  cnpj varchar(18),
  cidade varchar(60),
  uf varchar(2),
  logotipo bytea
);
grant select on talmo_fis.empresa to talmo_user;

-- Which database user may work with which company. User names compare
-- without regard to case.
create table if not exists talmo_adm.usuario_empresa (
  usuario varchar(60) not null,
  codigo_empresa integer not null,
  primary key (usuario, codigo_empresa)
);
create index if not exists usuario_empresa_usuario on talmo_adm.usuario_empresa (upper(usuario), codigo_empresa);
revoke all on talmo_adm.usuario_empresa from public;

-- The login user of the session, as the suite shows it: in capitals. After
-- set role the current user is the role, so session_user is the one to show.
create or replace function talmo.usuario_banco() returns text
language sql stable as $$
  select pg_catalog.upper(session_user::text)
$$;

-- Server clock to the second. A session may shift it for tests only
-- (teste_deslocar_relogio); the shift lives in the session setting
-- talmo.relogio_deslocamento, in seconds.
create or replace function talmo.data_servidor() returns timestamp
language sql stable as $$
  select pg_catalog.date_trunc('second',
           pg_catalog.statement_timestamp()::timestamp
           + coalesce(nullif(pg_catalog.current_setting('talmo.relogio_deslocamento', true), '')::numeric, 0)
             * interval '1 second')
$$;

-- Test-only: shifts this session's server clock by the given seconds (null: no shift).
create or replace function talmo.teste_deslocar_relogio(p_segundos numeric) returns numeric
language plpgsql as $$
begin
  perform pg_catalog.set_config('talmo.relogio_deslocamento', coalesce(p_segundos::text, ''), false);
  return p_segundos;
end
$$;

-- Dates as the suite types them (day first) and ISO output.
create or replace function talmo.set_nls_parameters() returns integer
language plpgsql as $$
begin
  perform pg_catalog.set_config('DateStyle', 'ISO, DMY', false);
  return 0;
end
$$;

create or replace function talmo.pkg_talmo_set_empresa(p_empresa numeric) returns integer
language plpgsql as $$
declare
  v_empresa integer := pg_catalog.round(p_empresa);
begin
  perform pg_catalog.set_config('talmo.empresa', coalesce(v_empresa::text, ''), false);
  return v_empresa;
end
$$;

create or replace function talmo.pkg_talmo_get_empresa() returns integer
language sql stable as $$
  select nullif(pg_catalog.current_setting('talmo.empresa', true), '')::integer
$$;

create or replace function talmo.permissao_empresa(p_empresa numeric) returns integer
language sql stable security definer set search_path = pg_catalog, pg_temp as $$
  select case when exists (
           select 1 from talmo_adm.usuario_empresa u
            where upper(u.usuario) = upper(session_user::text)
              and u.codigo_empresa = p_empresa)
         then 1 else 0 end
$$;

-- Role password check: the stored value is sha256:<salt hex>:<hash hex> with
-- hash = sha256(salt || password in UTF-8).
create or replace function talmo_adm.confere_senha_funcao(p_funcao text, p_senha text) returns boolean
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_valor text;
  v_partes text[];
begin
  select c.valor into v_valor from talmo_adm.configuracao c
   where c.chave = 'senha_funcao.' || upper(p_funcao);
  if v_valor is null then
    raise exception 'no password is configured for role %', upper(p_funcao) using errcode = '28P01';
  end if;
  v_partes := string_to_array(v_valor, ':');
  return v_partes[1] = 'sha256'
     and v_partes[3] = encode(sha256(decode(v_partes[2], 'hex') || convert_to(coalesce(p_senha, ''), 'UTF8')), 'hex');
end
$$;

-- Activates a role after checking its password, like a password-protected
-- role. Plain "set role talmo_user" also works for members of the role.
create or replace function talmo.set_role(p_funcao text, p_senha text) returns integer
language plpgsql as $$
begin
  if not talmo_adm.confere_senha_funcao(p_funcao, p_senha) then
    raise exception 'invalid password for role %', upper(p_funcao) using errcode = '28P01';
  end if;
  execute format('set role %I', lower(p_funcao));
  return 1;
end
$$;

grant execute on function talmo.usuario_banco(), talmo.data_servidor(), talmo.teste_deslocar_relogio(numeric),
  talmo.set_nls_parameters(), talmo.pkg_talmo_set_empresa(numeric), talmo.pkg_talmo_get_empresa(),
  talmo.permissao_empresa(numeric), talmo.set_role(text, text), talmo.sessao_id() to talmo_user;
