-- Schemas of the module and the role whose rights the module's statements need.
-- Runs as the installing owner; every statement can run again.

create schema if not exists talmo;
create schema if not exists talmo_adm;
create schema if not exists talmo_fis;
create schema if not exists talmo_mat;
create schema if not exists talmo_fin;
create schema if not exists talmo_ven;
create schema if not exists talmo_nfe;
create schema if not exists talmo_ger;

-- Roles are cluster-wide: several databases of one cluster may install at the
-- same time, so a concurrent creation is not a failure.
do $$
begin
  if not exists (select 1 from pg_catalog.pg_roles where rolname = 'talmo_user') then
    begin
      create role talmo_user nologin;
    exception when duplicate_object or unique_violation then
      null;
    end;
  end if;
end
$$;

-- Anyone may reach the role switch and the session helpers; tables are granted
-- one by one below and in the later scripts.
grant usage on schema talmo, talmo_adm to public;
grant usage on schema talmo, talmo_adm, talmo_fis, talmo_mat, talmo_fin, talmo_ven, talmo_nfe, talmo_ger
  to talmo_user;

-- Tables that the report scripts create later in these schemas become readable
-- by the role without a grant of their own.
alter default privileges in schema talmo_fis, talmo_mat, talmo_fin, talmo_ven, talmo_nfe, talmo_ger
  grant select on tables to talmo_user;
alter default privileges in schema talmo_fis, talmo_mat, talmo_fin, talmo_ven, talmo_nfe, talmo_ger
  grant execute on functions to talmo_user;

-- Deployment settings kept in the database (the role password hash lives here).
create table if not exists talmo_adm.configuracao (
  chave varchar(100) primary key,
  valor varchar(4000)
);
revoke all on talmo_adm.configuracao from public;
