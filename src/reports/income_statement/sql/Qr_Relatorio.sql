/* Movimento de mercadorias por familia e grupo no periodo, com os totais do periodo */
WITH pares AS MATERIALIZED (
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
custos AS MATERIALIZED (
  /* o custo medio depende do material e da empresa, nao do almoxarifado */
  SELECT d.codigo_material,
         d.codigo_empresa,
         c.custo_inicial,
         c.custo_final
    FROM (SELECT DISTINCT codigo_material, codigo_empresa FROM pares) d
    LEFT JOIN (
         /* custo_medio of every material of the company at both dates, in one pass over
            talmo_fin.dre_custo_entrada (the entry items of finished invoices with their date and
            quantity in the stock unit, kept by the server), in the order of the material and
            invoice, as custo_medio reads them, so that SQLite adds its floating-point sums in the
            same order */
         SELECT c.codigo_material,
                dividir(SUM(CASE WHEN c.data_entrada <= somar_dias(:data_inicial, -1) THEN c.valor END),
                        NULLIF(SUM(CASE WHEN c.data_entrada <= somar_dias(:data_inicial, -1)
                                        THEN c.quantidade_estoque END), 0)) AS custo_inicial,
                dividir(SUM(CASE WHEN c.data_entrada <= somar_dias(:data_final, 0) THEN c.valor END),
                        NULLIF(SUM(CASE WHEN c.data_entrada <= somar_dias(:data_final, 0)
                                        THEN c.quantidade_estoque END), 0)) AS custo_final
           FROM talmo_fin.dre_custo_entrada c
          WHERE c.codigo_empresa = :codigo_empresa
            AND (c.data_entrada <= somar_dias(:data_final, 0) OR c.data_entrada <= somar_dias(:data_inicial, -1))
          GROUP BY c.codigo_material) c ON c.codigo_material = d.codigo_material
),
saldo AS MATERIALIZED (
  SELECT p.codigo_familia,
         p.codigo_grupo,
         p.nome_grupo,
         p.codigo_material,
         e0.quantidade AS quantidade_inicial,
         e0.valor AS peso_inicial,
         c.custo_inicial,
         e1.quantidade AS quantidade_final,
         e1.valor AS peso_final,
         c.custo_final
    FROM pares p
    JOIN custos c ON c.codigo_material = p.codigo_material AND c.codigo_empresa = p.codigo_empresa
   /* ppl_saldo_estoque_atual's quantity and estoque_atual_almoxarifado's balance in one probe */
   CROSS JOIN dre_saldo_estoque(p.codigo_empresa, p.codigo_almoxarifado, p.codigo_material,
                                somar_dias(:data_inicial, -1)) e0
   CROSS JOIN dre_saldo_estoque(p.codigo_empresa, p.codigo_almoxarifado, p.codigo_material,
                                somar_dias(:data_final, 0)) e1
)
SELECT r.codigo_familia AS CODIGO_FAMILIA,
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
       SUM(r.venda_valor) OVER () AS RECEITAS_VENDAS,
       SUM(r.compra_valor) OVER () AS COMPRAS,
       SUM(r.valor_estoque_inicial) OVER () AS ESTOQUE_INICIAL,
       SUM(r.valor_estoque_final) OVER () AS ESTOQUE_FINAL
  FROM (SELECT u.codigo_familia,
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
                /* ESTOQUES */
                SELECT s.codigo_familia,
                       s.codigo_grupo,
                       s.nome_grupo,
                       SUM(s.quantidade_inicial) AS quantidade_estoque_inicial,
                       SUM(COALESCE(s.peso_inicial, 0)) AS peso_estoque_inicial,
                       SUM(ROUND(COALESCE(s.custo_inicial * s.peso_inicial, 0), 6)) AS valor_estoque_inicial,
                       0 AS compra_quantidade,
                       0 AS compra_peso,
                       0 AS compra_valor,
                       0 AS venda_quantidade,
                       0 AS venda_peso,
                       0 AS venda_valor,
                       SUM(s.quantidade_final) AS quantidade_estoque_final,
                       SUM(COALESCE(s.peso_final, 0)) AS peso_estoque_final,
                       SUM(ROUND(COALESCE(s.custo_final * s.peso_final, 0), 6)) AS valor_estoque_final
                  FROM saldo s
                  /* a material without product counts once, with several products once per product */
                  LEFT JOIN talmo_ven.produto pr ON pr.codigo_material = s.codigo_material
                 GROUP BY s.codigo_grupo, s.nome_grupo, s.codigo_familia
                /* sums are tested at 6 decimals, the finest scale of the figures: summed in
                   binary floating point, amounts that cancel leave a residue */
                HAVING ROUND(SUM(s.quantidade_inicial), 6) <> 0
                    OR ROUND(SUM(COALESCE(s.peso_inicial, 0)), 6) <> 0
                    OR ROUND(SUM(ROUND(COALESCE(s.custo_inicial * s.peso_inicial, 0), 6)), 6) <> 0
                    OR ROUND(SUM(s.quantidade_final), 6) <> 0
                    OR ROUND(SUM(COALESCE(s.peso_final, 0)), 6) <> 0
                    OR ROUND(SUM(ROUND(COALESCE(s.custo_final * s.peso_final, 0), 6)), 6) <> 0

                UNION ALL

                /* COMPRAS */
                /* talmo_fin.dre_compra holds the rows of the join invoice x item x payable x cost line,
                   kept by the server; by group, in the order the join read them */
                SELECT c.codigo_familia,
                       c.codigo_grupo,
                       c.nome_grupo,
                       0, 0, 0,
                       SUM(c.quantidade),
                       SUM(c.peso),
                       SUM(c.valor_itens * dividir(c.valor_titulo, c.valor_nota) * dividir(c.valor_custo, c.valor_titulo)),
                       0, 0, 0,
                       0, 0, 0
                  FROM talmo_fin.dre_compra c
                 WHERE c.codigo_empresa = :codigo_empresa
                   AND c.data_entrada BETWEEN :data_inicial AND :data_final
                 GROUP BY c.codigo_familia, c.codigo_grupo, c.nome_grupo
                HAVING ROUND(SUM(c.quantidade), 6) <> 0
                    OR ROUND(SUM(c.peso), 6) <> 0
                    OR ROUND(SUM(c.valor_itens * dividir(c.valor_titulo, c.valor_nota) * dividir(c.valor_custo, c.valor_titulo)), 6) <> 0

                UNION ALL

                /* VENDAS */
                /* talmo_fin.dre_venda holds the rows of the join receivable x note x invoice item x group */
                SELECT v.codigo_familia,
                       v.codigo_grupo,
                       COALESCE(v.nome_grupo, 'TITULOS AVULSOS'),
                       0, 0, 0,
                       0, 0, 0,
                       SUM(v.quantidade_volumes),
                       SUM(v.quantidade),
                       SUM(CASE WHEN v.com_nota = 0 THEN v.valor_titulo ELSE v.valor_titulo * dividir(v.total_item, v.valor_nota) END),
                       0, 0, 0
                  FROM talmo_fin.dre_venda v
                 WHERE v.codigo_empresa = :codigo_empresa
                   AND v.data_emissao BETWEEN :data_inicial AND :data_final
                 GROUP BY v.codigo_familia, v.codigo_grupo, v.nome_grupo
                HAVING ROUND(SUM(v.quantidade_volumes), 6) <> 0
                    OR ROUND(SUM(v.quantidade), 6) <> 0
                    OR ROUND(SUM(CASE WHEN v.com_nota = 0 THEN v.valor_titulo ELSE v.valor_titulo * dividir(v.total_item, v.valor_nota) END), 6) <> 0
               ) u
         GROUP BY u.codigo_familia, u.codigo_grupo, u.nome_grupo
       ) r
 ORDER BY r.codigo_familia NULLS LAST, r.codigo_grupo NULLS LAST, r.nome_grupo
