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
         /* custo_medio of every material of the company at both dates, in one pass over the
            entry items; the items come in the order of the material index, as custo_medio
            reads them, so that SQLite adds its floating-point sums in the same order */
         SELECT i.codigo_material,
                dividir(SUM(CASE WHEN n.data_entrada <= somar_dias(:data_inicial, -1)
                                 THEN COALESCE(i.valor_mercadoria, 0) + COALESCE(i.valor_ipi, 0)
                                      + COALESCE(i.valor_icms_st, 0) + COALESCE(i.valor_frete, 0)
                                      + COALESCE(i.despesas_acessorias, 0) - COALESCE(i.desconto_nota, 0) END),
                        NULLIF(SUM(CASE WHEN n.data_entrada <= somar_dias(:data_inicial, -1)
                                        THEN i.quantidade * COALESCE(cu.fator, 1) END), 0)) AS custo_inicial,
                dividir(SUM(CASE WHEN n.data_entrada <= somar_dias(:data_final, 0)
                                 THEN COALESCE(i.valor_mercadoria, 0) + COALESCE(i.valor_ipi, 0)
                                      + COALESCE(i.valor_icms_st, 0) + COALESCE(i.valor_frete, 0)
                                      + COALESCE(i.despesas_acessorias, 0) - COALESCE(i.desconto_nota, 0) END),
                        NULLIF(SUM(CASE WHEN n.data_entrada <= somar_dias(:data_final, 0)
                                        THEN i.quantidade * COALESCE(cu.fator, 1) END), 0)) AS custo_final
           FROM talmo_mat.item_entrada i
          CROSS JOIN talmo_mat.nota_entrada n
           LEFT JOIN talmo_mat.conversao_unidade cu
                  ON cu.codigo_material = i.codigo_material AND cu.unidade = i.unidade_entrada
          WHERE n.sequencial_nota_entrada = i.sequencial_nota_entrada
            AND n.codigo_empresa = :codigo_empresa
            AND n.situacao = 'F'
            AND (n.data_entrada <= somar_dias(:data_final, 0) OR n.data_entrada <= somar_dias(:data_inicial, -1))
          GROUP BY i.codigo_material) c ON c.codigo_material = d.codigo_material
),
saldo AS MATERIALIZED (
  SELECT p.codigo_familia,
         p.codigo_grupo,
         p.nome_grupo,
         p.codigo_material,
         (SELECT s.quantidade
            FROM ppl_saldo_estoque_atual(p.codigo_empresa, p.codigo_almoxarifado, p.codigo_material,
                                         somar_dias(:data_inicial, -1)) s) AS quantidade_inicial,
         e0.valor AS peso_inicial,
         c.custo_inicial,
         (SELECT s.quantidade
            FROM ppl_saldo_estoque_atual(p.codigo_empresa, p.codigo_almoxarifado, p.codigo_material,
                                         somar_dias(:data_final, 0)) s) AS quantidade_final,
         e1.valor AS peso_final,
         c.custo_final
    FROM pares p
    JOIN custos c ON c.codigo_material = p.codigo_material AND c.codigo_empresa = p.codigo_empresa
   CROSS JOIN estoque_atual_almoxarifado(p.codigo_material, p.codigo_almoxarifado, somar_dias(:data_inicial, -1)) e0
   CROSS JOIN estoque_atual_almoxarifado(p.codigo_material, p.codigo_almoxarifado, somar_dias(:data_final, 0)) e1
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
                SELECT f.codigo_familia,
                       g.codigo_grupo,
                       g.nome,
                       0, 0, 0,
                       SUM(i.quantidade),
                       SUM(i.quantidade * COALESCE(cu.fator, 1)),
                       SUM((COALESCE(i.valor_mercadoria, 0) + COALESCE(i.valor_ipi, 0) + COALESCE(i.valor_icms_st, 0)
                            + COALESCE(i.valor_frete, 0) + COALESCE(i.despesas_acessorias, 0) - COALESCE(i.desconto_nota, 0))
                           * dividir(t.valor, n.valor_total) * dividir(ctp.valor, t.valor)),
                       0, 0, 0,
                       0, 0, 0
                  FROM talmo_mat.nota_entrada n
                  JOIN talmo_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = n.sequencial_categoria_entrada
                  JOIN talmo_mat.item_entrada i ON i.sequencial_nota_entrada = n.sequencial_nota_entrada
                  /* the unit conversion of quantidade_convertida, as a join */
                  LEFT JOIN talmo_mat.conversao_unidade cu
                         ON cu.codigo_material = i.codigo_material AND cu.unidade = i.unidade_entrada
                  JOIN talmo_mat.material m ON m.codigo_material = i.codigo_material
                  JOIN talmo_mat.familia f ON f.codigo_familia = m.codigo_familia
                  JOIN talmo_mat.grupo g ON g.codigo_grupo = m.codigo_grupo AND g.codigo_familia = f.codigo_familia
                  JOIN talmo_fin.titulo_pagar t ON t.sequencial_nota_entrada = n.sequencial_nota_entrada
                  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
                 WHERE ctp.codigo_empenho = 57
                   AND n.situacao = 'F'
                   AND n.data_entrada BETWEEN :data_inicial AND :data_final
                   AND n.codigo_empresa = :codigo_empresa
                 GROUP BY f.codigo_familia, g.codigo_grupo, g.nome
                HAVING ROUND(SUM(i.quantidade), 6) <> 0
                    OR ROUND(SUM(i.quantidade * COALESCE(cu.fator, 1)), 6) <> 0
                    OR ROUND(SUM((COALESCE(i.valor_mercadoria, 0) + COALESCE(i.valor_ipi, 0) + COALESCE(i.valor_icms_st, 0)
                            + COALESCE(i.valor_frete, 0) + COALESCE(i.despesas_acessorias, 0) - COALESCE(i.desconto_nota, 0))
                           * dividir(t.valor, n.valor_total) * dividir(ctp.valor, t.valor)), 6) <> 0

                UNION ALL

                /* VENDAS */
                SELECT g.codigo_familia,
                       g.codigo_grupo,
                       COALESCE(g.nome, 'TITULOS AVULSOS'),
                       0, 0, 0,
                       0, 0, 0,
                       SUM(inf.quantidade_volumes),
                       SUM(inf.quantidade),
                       SUM(CASE WHEN ns.sequencial_nota_saida IS NULL THEN t.valor
                                ELSE t.valor * dividir(inf.total_item, ns.valor_total) END),
                       0, 0, 0
                  FROM talmo_fin.titulo_receber t
                  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
                  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
                  LEFT JOIN talmo_nfe.nota_fiscal nfe ON nfe.id_nota_fiscal = ns.id_nota_fiscal
                  LEFT JOIN talmo_nfe.item_nota inf ON inf.id_nota_fiscal = nfe.id_nota_fiscal
                  LEFT JOIN talmo_mat.material m ON m.codigo_material = inf.codigo_material
                  LEFT JOIN talmo_mat.grupo g ON g.codigo_familia = m.codigo_familia AND g.codigo_grupo = m.codigo_grupo
                 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
                   AND t.origem = 'F'
                   AND t.data_emissao BETWEEN :data_inicial AND :data_final
                   AND t.codigo_empresa = :codigo_empresa
                 GROUP BY g.codigo_familia, g.codigo_grupo, g.nome
                HAVING ROUND(SUM(inf.quantidade_volumes), 6) <> 0
                    OR ROUND(SUM(inf.quantidade), 6) <> 0
                    OR ROUND(SUM(CASE WHEN ns.sequencial_nota_saida IS NULL THEN t.valor
                                ELSE t.valor * dividir(inf.total_item, ns.valor_total) END), 6) <> 0
               ) u
         GROUP BY u.codigo_familia, u.codigo_grupo, u.nome_grupo
       ) r
 ORDER BY r.codigo_familia NULLS LAST, r.codigo_grupo NULLS LAST, r.nome_grupo
