-- Translation of raw failure texts into what the user reads.

-- A row matches when its code (an error code such as ORA-01476 or an SQLSTATE
-- such as 22012) appears in the text as a word of its own, or when the text
-- matches its LIKE pattern without regard to case. The matching row with the
-- lowest priority wins. {erro} in the message stands for the first line of
-- the raw text.
create table if not exists talmo_adm.mensagem_erro (
  id varchar(60) primary key,
  codigo varchar(20) check (codigo ~ '^[A-Za-z0-9-]+$'),
  padrao varchar(400),
  prioridade integer not null default 100,
  mensagem varchar(1000) not null,
  check (codigo is not null or padrao is not null)
);
revoke all on talmo_adm.mensagem_erro from public;

create or replace function talmo.pkg_erro_mensagem_erro(p_texto text) returns text
language plpgsql stable security definer set search_path = pg_catalog, pg_temp as $$
declare
  v_linha text;
  v_mensagem text;
begin
  if p_texto is null then
    return null;
  end if;
  -- E'...' reads the same whatever standard_conforming_strings says.
  v_linha := left(btrim(regexp_replace(coalesce(substring(p_texto from E'[^\\r\\n]*\\S[^\\r\\n]*'), ''), E'\\s+', ' ',
                                       'g')), 500);
  if v_linha = '' then
    v_linha := '(sem descrição)';
  end if;
  select m.mensagem into v_mensagem
    from talmo_adm.mensagem_erro m
   where (m.codigo is not null and p_texto ~* ('(^|[^A-Za-z0-9])' || m.codigo || '($|[^A-Za-z0-9])'))
      or (m.padrao is not null and p_texto ilike m.padrao)
   order by m.prioridade, m.id
   limit 1;
  return replace(coalesce(v_mensagem, 'Erro no banco de dados: {erro}'), '{erro}', v_linha);
end
$$;
grant execute on function talmo.pkg_erro_mensagem_erro(text) to talmo_user;
