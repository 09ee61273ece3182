-- Arithmetic that must fail loudly on every engine: division by zero and
-- text that is not a number.

create or replace function talmo.dividir(p_dividendo numeric, p_divisor numeric) returns numeric
language sql immutable as $$
  select p_dividendo / p_divisor
$$;

create or replace function talmo.dividir(p_dividendo double precision, p_divisor double precision)
  returns double precision
language sql immutable as $$
  select p_dividendo / p_divisor
$$;

-- Null and empty text give null; anything but a plain decimal number fails.
create or replace function talmo.to_number_strict(p_texto text) returns numeric
language plpgsql immutable as $$
begin
  if p_texto is null or p_texto = '' then
    return null;
  end if;
  -- E'...' reads the same whatever standard_conforming_strings says.
  if p_texto !~ E'^\\s*[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\s*$' then
    raise exception 'invalid number: "%"', p_texto using errcode = '22P02';
  end if;
  return p_texto::numeric;
end
$$;

create or replace function talmo.to_number_strict(p_numero numeric) returns numeric
language sql immutable as $$
  select p_numero
$$;

grant execute on function talmo.dividir(numeric, numeric), talmo.dividir(double precision, double precision),
  talmo.to_number_strict(text), talmo.to_number_strict(numeric) to talmo_user;
