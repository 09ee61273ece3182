-- Stock and cost functions that the income statement calls. Each answers from
-- an index: the movements of one material in one warehouse, the entry items
-- of one material.
--
-- The stock balance and the average cost return a one-row table (column
-- valor) rather than a scalar: a set-returning SQL function called in FROM is
-- inlined into the statement, while a scalar one that reads a table is
-- executed call by call. Called in a select list they still give their one
-- value. The unit conversion stays scalar: inlined over every purchase row,
-- its subquery is planned twice (select list and HAVING) and the estimated
-- cost crosses the JIT thresholds, seconds of compilation for nothing.
DROP FUNCTION IF EXISTS talmo_mat.estoque_atual_almoxarifado(integer, integer, timestamp);
DROP FUNCTION IF EXISTS talmo_mat.custo_medio(integer, timestamp, integer);

-- The day of a date-time plus a number of days, at midnight.
CREATE OR REPLACE FUNCTION talmo.somar_dias(p_data timestamp, p_dias integer)
RETURNS timestamp(0) LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CAST(date_trunc('day', p_data) + make_interval(days => p_dias) AS timestamp(0))
$$;

-- Stock of a material in units in a warehouse of a company at the end of a
-- day: one row when the material has a movement there up to that day, none
-- otherwise.
CREATE OR REPLACE FUNCTION talmo_mat.ppl_saldo_estoque_atual(
    p_empresa integer, p_almoxarifado integer, p_material integer, p_data timestamp)
RETURNS TABLE (quantidade numeric) LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT me.saldo_quantidade
      FROM talmo_mat.movimento_estoque me
     WHERE me.codigo_material = p_material
       AND me.codigo_almoxarifado = p_almoxarifado
       AND me.data <= p_data
       AND me.codigo_empresa = p_empresa
     ORDER BY me.data DESC, me.sequencial_movimento_estoque DESC
     LIMIT 1
$$;

-- Stock balance of a material in a warehouse at the end of a day, in the
-- material's stock unit; 0 without movements.
CREATE OR REPLACE FUNCTION talmo_mat.estoque_atual_almoxarifado(
    p_material integer, p_almoxarifado integer, p_data timestamp)
RETURNS TABLE (valor numeric) LANGUAGE sql STABLE PARALLEL SAFE ROWS 1 AS $$
    SELECT coalesce((SELECT me.saldo_estoque
                       FROM talmo_mat.movimento_estoque me
                      WHERE me.codigo_material = p_material
                        AND me.codigo_almoxarifado = p_almoxarifado
                        AND me.data <= p_data
                      ORDER BY me.data DESC, me.sequencial_movimento_estoque DESC
                      LIMIT 1), 0)
$$;

-- Both of the above for one material in one warehouse at the end of a day, in
-- one probe when the last movement is the company's (nearly always): the
-- quantity of ppl_saldo_estoque_atual (null without a movement of the
-- company) and the balance of estoque_atual_almoxarifado (0 without
-- movements). Otherwise the company's own last movement is looked up.
CREATE OR REPLACE FUNCTION talmo_mat.dre_saldo_estoque(
    p_empresa integer, p_almoxarifado integer, p_material integer, p_data timestamp)
RETURNS TABLE (quantidade numeric, valor numeric) LANGUAGE sql STABLE PARALLEL SAFE ROWS 1 AS $$
    SELECT CASE WHEN u.achou IS NULL THEN NULL
                WHEN u.codigo_empresa = p_empresa THEN u.saldo_quantidade
                ELSE (SELECT q.quantidade
                        FROM talmo_mat.ppl_saldo_estoque_atual(p_empresa, p_almoxarifado, p_material, p_data) q)
           END,
           coalesce(u.saldo_estoque, 0)
      FROM (SELECT 1) um
      LEFT JOIN LATERAL (SELECT 1 AS achou, me.codigo_empresa, me.saldo_quantidade, me.saldo_estoque
                           FROM talmo_mat.movimento_estoque me
                          WHERE me.codigo_material = p_material
                            AND me.codigo_almoxarifado = p_almoxarifado
                            AND me.data <= p_data
                          ORDER BY me.data DESC, me.sequencial_movimento_estoque DESC
                          LIMIT 1) u ON true
$$;

-- A quantity in an entry unit converted into the material's stock unit; a
-- unit without a conversion row is the stock unit itself.
CREATE OR REPLACE FUNCTION talmo_mat.quantidade_convertida(
    p_material integer, p_quantidade numeric, p_unidade varchar)
RETURNS numeric LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT p_quantidade * coalesce(
        (SELECT cu.fator FROM talmo_mat.conversao_unidade cu
          WHERE cu.codigo_material = p_material AND cu.unidade = p_unidade), 1)
$$;

-- Average unit cost (per stock unit) of a material for a company at the end
-- of a day: the value of its entries in finished invoices up to that day over
-- their quantity in the stock unit; absent without entries.
CREATE OR REPLACE FUNCTION talmo_mat.custo_medio(
    p_material integer, p_data timestamp, p_empresa integer)
RETURNS TABLE (valor numeric) LANGUAGE sql STABLE PARALLEL SAFE ROWS 1 AS $$
    SELECT sum(coalesce(i.valor_mercadoria, 0) + coalesce(i.valor_ipi, 0) + coalesce(i.valor_icms_st, 0)
               + coalesce(i.valor_frete, 0) + coalesce(i.despesas_acessorias, 0) - coalesce(i.desconto_nota, 0))
           / nullif(sum(i.quantidade * coalesce(cu.fator, 1)), 0)
      FROM talmo_mat.item_entrada i
      JOIN talmo_mat.nota_entrada n ON n.sequencial_nota_entrada = i.sequencial_nota_entrada
      LEFT JOIN talmo_mat.conversao_unidade cu
             ON cu.codigo_material = i.codigo_material AND cu.unidade = i.unidade_entrada
     WHERE i.codigo_material = p_material
       AND n.codigo_empresa = p_empresa
       AND n.situacao = 'F'
       AND n.data_entrada <= p_data
$$;
