/* Movimento de mercadorias por familia e grupo em cada periodo de uma lista, com os totais de cada periodo:
   as linhas de Qr_Relatorio de cada periodo, precedidas do numero do periodo. O estoque e o custo medio
   sao lidos uma vez por dia-limite (a vespera do inicio e o fim de cada periodo), as compras e as vendas
   numa passagem so */
WITH periodos AS MATERIALIZED (
  /* ate 13 periodos (12 partes e o total); os nao usados vem sem datas */
  SELECT x.periodo, x.data_inicial, x.data_final
    FROM (
    SELECT 1 AS periodo, somar_dias(:data_inicial_1, 0) AS data_inicial, somar_dias(:data_final_1, 0) AS data_final
      FROM talmo.dual
    UNION ALL SELECT 2, somar_dias(:data_inicial_2, 0), somar_dias(:data_final_2, 0) FROM talmo.dual
    UNION ALL SELECT 3, somar_dias(:data_inicial_3, 0), somar_dias(:data_final_3, 0) FROM talmo.dual
    UNION ALL SELECT 4, somar_dias(:data_inicial_4, 0), somar_dias(:data_final_4, 0) FROM talmo.dual
    UNION ALL SELECT 5, somar_dias(:data_inicial_5, 0), somar_dias(:data_final_5, 0) FROM talmo.dual
    UNION ALL SELECT 6, somar_dias(:data_inicial_6, 0), somar_dias(:data_final_6, 0) FROM talmo.dual
    UNION ALL SELECT 7, somar_dias(:data_inicial_7, 0), somar_dias(:data_final_7, 0) FROM talmo.dual
    UNION ALL SELECT 8, somar_dias(:data_inicial_8, 0), somar_dias(:data_final_8, 0) FROM talmo.dual
    UNION ALL SELECT 9, somar_dias(:data_inicial_9, 0), somar_dias(:data_final_9, 0) FROM talmo.dual
    UNION ALL SELECT 10, somar_dias(:data_inicial_10, 0), somar_dias(:data_final_10, 0) FROM talmo.dual
    UNION ALL SELECT 11, somar_dias(:data_inicial_11, 0), somar_dias(:data_final_11, 0) FROM talmo.dual
    UNION ALL SELECT 12, somar_dias(:data_inicial_12, 0), somar_dias(:data_final_12, 0) FROM talmo.dual
    UNION ALL SELECT 13, somar_dias(:data_inicial_13, 0), somar_dias(:data_final_13, 0) FROM talmo.dual
         ) x
   WHERE x.data_inicial IS NOT NULL
     AND x.data_final IS NOT NULL
),
limites AS MATERIALIZED (
  /* o estoque inicial de um periodo e o da vespera do seu inicio; o final, o do seu ultimo dia */
  SELECT somar_dias(data_inicial, -1) AS dia FROM periodos
  UNION
  SELECT data_final FROM periodos
),
faixas AS MATERIALIZED (
  /* cada dia-limite com o anterior: as entradas entre os dois contam a partir dele */
  SELECT l.dia, (SELECT MAX(a.dia) FROM limites a WHERE a.dia < l.dia) AS anterior
    FROM limites l
),
pares AS MATERIALIZED (
  /* materiais de tipo P nos almoxarifados 4 e 8 da empresa */
  SELECT g.codigo_familia,
         g.codigo_grupo,
         g.nome AS nome_grupo,
         m.codigo_material,
         al.codigo_almoxarifado,
         al.codigo_empresa
    FROM talmo_mat.almoxarifado al
    JOIN talmo_mat.estoque es ON es.codigo_almoxarifado = al.codigo_almoxarifado
    JOIN talmo_mat.material m ON m.codigo_material = es.codigo_material
    JOIN talmo_mat.familia f ON f.codigo_familia = m.codigo_familia
    JOIN talmo_mat.grupo g ON g.codigo_grupo = m.codigo_grupo AND g.codigo_familia = f.codigo_familia
   WHERE al.codigo_almoxarifado IN (4, 8)
     AND al.codigo_empresa = :codigo_empresa
     AND m.tipo_material = 'P'
     AND m.aplicacao_direta <> 1
),
entradas AS MATERIALIZED (
  /* as entradas de cada material entre um dia-limite e o seguinte (talmo_fin.dre_custo_entrada), somadas
     na ordem do material e da nota, como custo_medio as le */
  SELECT c.codigo_material,
         f.dia,
         SUM(c.valor) AS valor,
         SUM(c.quantidade_estoque) AS quantidade
    FROM talmo_fin.dre_custo_entrada c
   CROSS JOIN faixas f
   WHERE c.codigo_empresa = :codigo_empresa
     AND c.data_entrada <= f.dia
     AND (f.anterior IS NULL OR c.data_entrada > f.anterior)
   GROUP BY c.codigo_material, f.dia
),
custos AS MATERIALIZED (
  /* custo_medio de cada material da empresa em cada dia-limite: as entradas ate o dia */
  SELECT d.codigo_material,
         l.dia,
         dividir(SUM(e.valor) OVER w, NULLIF(SUM(e.quantidade) OVER w, 0)) AS custo
    FROM (SELECT DISTINCT codigo_material FROM pares) d
   CROSS JOIN limites l
    LEFT JOIN entradas e ON e.codigo_material = d.codigo_material AND e.dia = l.dia
  WINDOW w AS (PARTITION BY d.codigo_material ORDER BY l.dia ROWS UNBOUNDED PRECEDING)
),
saldo AS MATERIALIZED (
  SELECT p.codigo_familia,
         p.codigo_grupo,
         p.nome_grupo,
         p.codigo_material,
         l.dia,
         e.quantidade,
         e.valor AS peso,
         c.custo
    FROM pares p
   CROSS JOIN limites l
    JOIN custos c ON c.codigo_material = p.codigo_material AND c.dia = l.dia
   /* ppl_saldo_estoque_atual's quantity and estoque_atual_almoxarifado's balance in one probe */
   CROSS JOIN dre_saldo_estoque(p.codigo_empresa, p.codigo_almoxarifado, p.codigo_material, l.dia) e
),
estoques AS MATERIALIZED (
  /* o estoque de cada grupo em cada dia-limite */
  SELECT s.dia,
         s.codigo_familia,
         s.codigo_grupo,
         s.nome_grupo,
         SUM(s.quantidade) AS quantidade,
         SUM(COALESCE(s.peso, 0)) AS peso,
         SUM(ROUND(COALESCE(s.custo * s.peso, 0), 6)) AS valor
    FROM saldo s
    /* a material without product counts once, with several products once per product */
    LEFT JOIN talmo_ven.produto pr ON pr.codigo_material = s.codigo_material
   GROUP BY s.dia, s.codigo_grupo, s.nome_grupo, s.codigo_familia
)
SELECT r.periodo AS PERIODO,
       r.codigo_familia AS CODIGO_FAMILIA,
       r.codigo_grupo AS CODIGO_GRUPO,
       r.nome_grupo AS NOME_GRUPO,
       r.quantidade_estoque_inicial AS QUANTIDADE_ESTOQUE_INICIAL,
       r.peso_estoque_inicial AS PESO_ESTOQUE_INICIAL,
       r.valor_estoque_inicial AS VALOR_ESTOQUE_INICIAL,
       r.compra_quantidade AS COMPRA_QUANTIDADE,
       r.compra_peso AS COMPRA_PESO,
       r.compra_valor AS COMPRA_VALOR,
       r.venda_quantidade AS VENDA_QUANTIDADE,
       r.venda_peso AS VENDA_PESO,
       r.venda_valor AS VENDA_VALOR,
       r.quantidade_estoque_final AS QUANTIDADE_ESTOQUE_FINAL,
       r.peso_estoque_final AS PESO_ESTOQUE_FINAL,
       r.valor_estoque_final AS VALOR_ESTOQUE_FINAL,
       SUM(r.venda_valor) OVER (PARTITION BY r.periodo) AS RECEITAS_VENDAS,
       SUM(r.compra_valor) OVER (PARTITION BY r.periodo) AS COMPRAS,
       SUM(r.valor_estoque_inicial) OVER (PARTITION BY r.periodo) AS ESTOQUE_INICIAL,
       SUM(r.valor_estoque_final) OVER (PARTITION BY r.periodo) AS ESTOQUE_FINAL
  FROM (SELECT u.periodo,
               u.codigo_familia,
               u.codigo_grupo,
               u.nome_grupo,
               SUM(u.quantidade_estoque_inicial) AS quantidade_estoque_inicial,
               SUM(u.peso_estoque_inicial) AS peso_estoque_inicial,
               SUM(u.valor_estoque_inicial) AS valor_estoque_inicial,
               SUM(u.compra_quantidade) AS compra_quantidade,
               SUM(u.compra_peso) AS compra_peso,
               SUM(u.compra_valor) AS compra_valor,
               SUM(u.venda_quantidade) AS venda_quantidade,
               SUM(u.venda_peso) AS venda_peso,
               SUM(u.venda_valor) AS venda_valor,
               SUM(u.quantidade_estoque_final) AS quantidade_estoque_final,
               SUM(u.peso_estoque_final) AS peso_estoque_final,
               SUM(u.valor_estoque_final) AS valor_estoque_final
          FROM (
                /* ESTOQUES: o do grupo na vespera do inicio e no fim do periodo */
                SELECT pe.periodo,
                       i.codigo_familia,
                       i.codigo_grupo,
                       i.nome_grupo,
                       i.quantidade AS quantidade_estoque_inicial,
                       i.peso AS peso_estoque_inicial,
                       i.valor AS valor_estoque_inicial,
                       0 AS compra_quantidade,
                       0 AS compra_peso,
                       0 AS compra_valor,
                       0 AS venda_quantidade,
                       0 AS venda_peso,
                       0 AS venda_valor,
                       f.quantidade AS quantidade_estoque_final,
                       f.peso AS peso_estoque_final,
                       f.valor AS valor_estoque_final
                  FROM periodos pe
                  /* a group's name follows from its family and code */
                  JOIN estoques i ON i.dia = somar_dias(pe.data_inicial, -1)
                  JOIN estoques f ON f.dia = pe.data_final
                                 AND f.codigo_familia = i.codigo_familia
                                 AND f.codigo_grupo = i.codigo_grupo
                /* sums are tested at 6 decimals, the finest scale of the figures: summed in
                   binary floating point, amounts that cancel leave a residue */
                 WHERE ROUND(i.quantidade, 6) <> 0
                    OR ROUND(i.peso, 6) <> 0
                    OR ROUND(i.valor, 6) <> 0
                    OR ROUND(f.quantidade, 6) <> 0
                    OR ROUND(f.peso, 6) <> 0
                    OR ROUND(f.valor, 6) <> 0

                UNION ALL

                /* COMPRAS */
                /* talmo_fin.dre_compra read once, in the order of the group, each row counted in every
                   period that holds its date */
                SELECT pe.periodo,
                       c.codigo_familia,
                       c.codigo_grupo,
                       c.nome_grupo,
                       0, 0, 0,
                       SUM(c.quantidade),
                       SUM(c.peso),
                       SUM(c.valor_itens * dividir(c.valor_titulo, c.valor_nota) * dividir(c.valor_custo, c.valor_titulo)),
                       0, 0, 0,
                       0, 0, 0
                  FROM talmo_fin.dre_compra c
                 CROSS JOIN periodos pe
                 WHERE c.codigo_empresa = :codigo_empresa
                   AND c.data_entrada BETWEEN pe.data_inicial AND pe.data_final
                 GROUP BY pe.periodo, c.codigo_familia, c.codigo_grupo, c.nome_grupo
                HAVING ROUND(SUM(c.quantidade), 6) <> 0
                    OR ROUND(SUM(c.peso), 6) <> 0
                    OR ROUND(SUM(c.valor_itens * dividir(c.valor_titulo, c.valor_nota) * dividir(c.valor_custo, c.valor_titulo)), 6) <> 0

                UNION ALL

                /* VENDAS */
                SELECT pe.periodo,
                       v.codigo_familia,
                       v.codigo_grupo,
                       COALESCE(v.nome_grupo, 'TITULOS AVULSOS'),
                       0, 0, 0,
                       0, 0, 0,
                       SUM(v.quantidade_volumes),
                       SUM(v.quantidade),
                       SUM(CASE WHEN v.com_nota = 0 THEN v.valor_titulo ELSE v.valor_titulo * dividir(v.total_item, v.valor_nota) END),
                       0, 0, 0
                  FROM talmo_fin.dre_venda v
                 CROSS JOIN periodos pe
                 WHERE v.codigo_empresa = :codigo_empresa
                   AND v.data_emissao BETWEEN pe.data_inicial AND pe.data_final
                 GROUP BY pe.periodo, v.codigo_familia, v.codigo_grupo, v.nome_grupo
                HAVING ROUND(SUM(v.quantidade_volumes), 6) <> 0
                    OR ROUND(SUM(v.quantidade), 6) <> 0
                    OR ROUND(SUM(CASE WHEN v.com_nota = 0 THEN v.valor_titulo ELSE v.valor_titulo * dividir(v.total_item, v.valor_nota) END), 6) <> 0
               ) u
         GROUP BY u.periodo, u.codigo_familia, u.codigo_grupo, u.nome_grupo
       ) r
 ORDER BY r.periodo, r.codigo_familia NULLS LAST, r.codigo_grupo NULLS LAST, r.nome_grupo
