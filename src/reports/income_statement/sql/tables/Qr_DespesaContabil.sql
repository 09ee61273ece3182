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
                SELECT c.conta AS codigo_empenho,
                       c.descricao AS conta_contabil,
                       o.codigo_objeto_custo,
                       o.descricao AS descricao_objeto_custo,
                       CASE WHEN e.tipo = 'C' THEN m.valor END AS credito,
                       CASE WHEN e.tipo = 'D' THEN m.valor END AS debito
                  FROM talmo_fin.movimento_bancario m
                  JOIN talmo_fin.especie_movimento e ON e.codigo_especie_movimento = m.codigo_especie_movimento
                  JOIN talmo_fin.historico_bancario h ON h.codigo_historico_bancario = m.codigo_historico
                  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
                  JOIN talmo_fis.conta_contabil c ON c.conta = COALESCE(m.codigo_empenho, h.codigo_empenho)
                  LEFT JOIN talmo_ger.objeto_custo o
                         ON o.codigo_objeto_custo = CASE WHEN :listar_objeto_custo = 1 THEN m.codigo_objeto_custo END
                 WHERE e.tipo IN ('C', 'D')
                   AND h.transferencia = 0
                   AND cc.sequencial_conta_corrente NOT IN (66, 76)
                   AND cc.codigo_empresa = CASE WHEN :codigo_empresa = 0 THEN cc.codigo_empresa ELSE :codigo_empresa END
                   AND m.data BETWEEN :data_inicial AND :data_final
                   AND m.origem NOT IN ('P', 'R')

                UNION ALL

                /* PAGAMENTOS DESPESAS - CONTRA PARTIDA EM DRE */
                SELECT c.conta,
                       c.descricao,
                       o.codigo_objeto_custo,
                       o.descricao,
                       CAST(NULL AS NUMERIC),
                       pg.valor_liquido * dividir(ctp.valor, t.valor)
                  FROM talmo_fin.movimento_bancario m
                  JOIN talmo_fin.especie_movimento e ON e.codigo_especie_movimento = m.codigo_especie_movimento
                  JOIN talmo_fin.historico_bancario h ON h.codigo_historico_bancario = m.codigo_historico
                  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
                  JOIN talmo_fin.pagamento_titulo pg ON pg.sequencial_movimento_bancario = m.sequencial_movimento_bancario
                  JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = pg.sequencial_titulo_pagar
                  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
                  JOIN talmo_fis.conta_contabil c ON c.conta = ctp.codigo_empenho
                  LEFT JOIN talmo_ger.objeto_custo o
                         ON o.codigo_objeto_custo = CASE WHEN :listar_objeto_custo = 1 THEN ctp.codigo_objeto_custo END
                 WHERE ctp.codigo_empenho NOT IN (57, 49, 362, 1021, 1006, 1008, 1061, 128)
                   AND t.origem <> 'A'
                   AND cc.codigo_empresa = CASE WHEN :codigo_empresa = 0 THEN cc.codigo_empresa ELSE :codigo_empresa END
                   AND m.data BETWEEN :data_inicial AND :data_final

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
