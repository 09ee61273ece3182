/* Demonstrativo de despesas: creditos, debitos e saldo do periodo por conta contabil,
   quebrado por objeto de custo quando pedido */
SELECT d.codigo_empenho AS CODIGO_EMPENHO,
       d.conta_contabil AS CONTA_CONTABIL,
       d.codigo_objeto_custo AS CODIGO_OBJETO_CUSTO,
       d.descricao_objeto_custo AS DESCRICAO_OBJETO_CUSTO,
       d.credito AS CREDITO,
       d.debito AS DEBITO,
       d.saldo AS SALDO,
       SUM(d.saldo) OVER () AS VALOR_TOTAL,
       /* a total that cancels is zero at 6 decimals, however it was summed */
       ROUND(dividir(d.saldo, CASE WHEN ROUND(SUM(d.saldo) OVER (), 6) <> 0 THEN SUM(d.saldo) OVER () ELSE 0 END) * 100, 5)
         AS PERCENTUAL,
       ROW_NUMBER() OVER (PARTITION BY d.codigo_objeto_custo
                          ORDER BY d.descricao_objeto_custo, d.codigo_empenho, d.conta_contabil) AS LINHA_OBJETO_CUSTO,
       ROUND(dividir(SUM(d.saldo) OVER (PARTITION BY d.codigo_objeto_custo),
                     CASE WHEN ROUND(SUM(d.saldo) OVER (), 6) <> 0 THEN SUM(d.saldo) OVER () ELSE 0 END) * 100, 3)
         AS PERCENTUAL_OBJETO_CUSTO
  FROM (SELECT u.codigo_objeto_custo,
               COALESCE(u.descricao_objeto_custo, 'SEM OBJETO DE CUSTO') AS descricao_objeto_custo,
               u.codigo_empenho,
               u.conta_contabil,
               SUM(u.credito) AS credito,
               SUM(u.debito) AS debito,
               COALESCE(SUM(u.credito), 0) - COALESCE(SUM(u.debito), 0) AS saldo
          FROM (
                /* CONTRA PARTIDA DRE - MOVIMENTO BANCARIO */
                /* talmo_fin.dre_despesa_movimento holds the bank movements of the ledger with their kind,
                   history, current account, ledger account and cost object, kept by the server */
                SELECT d.conta AS codigo_empenho,
                       d.conta_descricao AS conta_contabil,
                       CASE WHEN :listar_objeto_custo = 1 THEN d.objeto_codigo END AS codigo_objeto_custo,
                       CASE WHEN :listar_objeto_custo = 1 THEN d.objeto_descricao END AS descricao_objeto_custo,
                       CASE WHEN d.tipo = 'C' THEN d.valor END AS credito,
                       CASE WHEN d.tipo = 'D' THEN d.valor END AS debito
                  FROM talmo_fin.dre_despesa_movimento d
                 WHERE d.codigo_empresa = CASE WHEN :codigo_empresa = 0 THEN d.codigo_empresa ELSE :codigo_empresa END
                   AND d.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* PAGAMENTOS DESPESAS - CONTRA PARTIDA EM DRE */
                /* talmo_fin.dre_despesa_pagamento: bank movement x payment x payable x cost line */
                SELECT d.conta,
                       d.conta_descricao,
                       CASE WHEN :listar_objeto_custo = 1 THEN d.objeto_codigo END,
                       CASE WHEN :listar_objeto_custo = 1 THEN d.objeto_descricao END,
                       CAST(NULL AS NUMERIC),
                       d.valor_liquido * dividir(d.custo_valor, d.valor_titulo)
                  FROM talmo_fin.dre_despesa_pagamento d
                 WHERE d.codigo_empresa = CASE WHEN :codigo_empresa = 0 THEN d.codigo_empresa ELSE :codigo_empresa END
                   AND d.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* CONTRA PARTIDA DRE - COMPENSACAO DE ADTO FORNECEDORES */
                SELECT c.conta,
                       c.descricao,
                       o.codigo_objeto_custo,
                       o.descricao,
                       CAST(NULL AS NUMERIC),
                       vn.valor_pago * dividir(ctp.valor, t.valor)
                  FROM talmo_mat.nota_entrada n
                  JOIN talmo_mat.vencimentos_nota vn ON vn.sequencial_nota_entrada = n.sequencial_nota_entrada
                  JOIN talmo_fin.adiantamento_fornecedor adf ON adf.sequencial_titulo_pagar = vn.sequencial_titulo_pagar
                  JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = adf.sequencial_titulo_pagar
                  JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = t.codigo_fornecedor
                  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
                  JOIN talmo_fis.conta_contabil c ON c.conta = ctp.codigo_empenho
                  LEFT JOIN talmo_ger.objeto_custo o
                         ON o.codigo_objeto_custo = CASE WHEN :listar_objeto_custo = 1 THEN ctp.codigo_objeto_custo END
                 WHERE ctp.codigo_empenho <> 57
                   AND t.codigo_empresa = CASE WHEN :codigo_empresa = 0 THEN t.codigo_empresa ELSE :codigo_empresa END
                   AND n.data_entrada BETWEEN :data_inicial AND :data_final
               ) u
         GROUP BY u.codigo_objeto_custo, u.descricao_objeto_custo, u.codigo_empenho, u.conta_contabil
       ) d
 ORDER BY d.codigo_objeto_custo NULLS LAST, d.descricao_objeto_custo, d.codigo_empenho, d.conta_contabil
