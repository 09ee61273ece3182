/* Lucro bruto atualizado: receita liquida, CMV, lucro bruto e os itens financeiros do periodo */
/* The wide branches read talmo_fin.dre_* tables: the rows of their joins, kept by the server (see
   server/common/derived/atualizar.sql), read in the order the joins met them */
SELECT s.receitas_vendas AS RECEITAS_VENDAS,
       s.devolucao_vendas AS DEVOLUCAO_VENDAS,
       s.receita_liquida AS RECEITA_LIQUIDA,
       s.estoque_inicial AS ESTOQUE_INICIAL,
       s.compras AS COMPRAS,
       s.devolucao_compras AS DEVOLUCAO_COMPRAS,
       s.estoque_final AS ESTOQUE_FINAL,
       s.cmv AS CMV,
       s.receita_liquida - s.cmv AS LUCRO_BRUTO,
       s.descontos_concedidos AS DESCONTOS_CONCEDIDOS,
       s.juros_cobrados AS JUROS_COBRADOS,
       s.abatimento_concedido AS ABATIMENTO_CONCEDIDO,
       s.abatimento_acordo AS ABATIMENTO_ACORDO,
       s.baixa_cancelamento AS BAIXA_CANCELAMENTO,
       s.baixa_cancelamento_pagar AS BAIXA_CANCELAMENTO_PAGAR,
       s.descontos_obtidos AS DESCONTOS_OBTIDOS,
       s.juros_pagos AS JUROS_PAGOS,
       s.receitas_diversas AS RECEITAS_DIVERSAS,
       s.ajustes_cc AS AJUSTES_CC,
       s.receita_liquida - s.cmv
         - s.descontos_concedidos + s.juros_cobrados - s.abatimento_concedido - s.abatimento_acordo
         - s.baixa_cancelamento + s.baixa_cancelamento_pagar + s.descontos_obtidos - s.juros_pagos
         + s.receitas_diversas + s.ajustes_cc AS LUCRO_BRUTO_ATUALIZADO
  FROM (SELECT SUM(x.receitas_vendas) AS receitas_vendas,
               SUM(x.devolucao_vendas) AS devolucao_vendas,
               COALESCE(SUM(x.receitas_vendas), 0) - COALESCE(SUM(x.devolucao_vendas), 0) AS receita_liquida,
               SUM(x.estoque_inicial) AS estoque_inicial,
               SUM(x.compras) AS compras,
               SUM(x.devolucao_compras) AS devolucao_compras,
               SUM(x.estoque_final) AS estoque_final,
               COALESCE(SUM(x.estoque_inicial), 0) + COALESCE(SUM(x.compras), 0)
                 - COALESCE(SUM(x.devolucao_compras), 0) - COALESCE(SUM(x.estoque_final), 0) AS cmv,
               COALESCE(SUM(x.descontos_concedidos), 0) AS descontos_concedidos,
               COALESCE(SUM(x.juros_cobrados), 0) AS juros_cobrados,
               COALESCE(SUM(x.abatimento_concedido), 0) AS abatimento_concedido,
               COALESCE(SUM(x.abatimento_acordo), 0) AS abatimento_acordo,
               COALESCE(SUM(x.baixa_cancelamento), 0) AS baixa_cancelamento,
               COALESCE(SUM(x.baixa_cancelamento_pagar), 0) AS baixa_cancelamento_pagar,
               COALESCE(SUM(x.descontos_obtidos), 0) AS descontos_obtidos,
               COALESCE(SUM(x.juros_pagos), 0) AS juros_pagos,
               COALESCE(SUM(x.receitas_diversas), 0) AS receitas_diversas,
               COALESCE(SUM(x.ajustes_cc), 0) AS ajustes_cc
          FROM (
                /* VALORES PARAMETRIZADOS */
                SELECT CAST(:receitas_vendas AS NUMERIC) AS receitas_vendas,
                       CAST(NULL AS NUMERIC) AS devolucao_vendas,
                       CAST(:estoque_inicial AS NUMERIC) AS estoque_inicial,
                       CAST(:compras AS NUMERIC) AS compras,
                       CAST(NULL AS NUMERIC) AS devolucao_compras,
                       CAST(:estoque_final AS NUMERIC) AS estoque_final,
                       CAST(NULL AS NUMERIC) AS descontos_concedidos,
                       CAST(NULL AS NUMERIC) AS juros_cobrados,
                       CAST(NULL AS NUMERIC) AS abatimento_concedido,
                       CAST(NULL AS NUMERIC) AS abatimento_acordo,
                       CAST(NULL AS NUMERIC) AS baixa_cancelamento,
                       CAST(NULL AS NUMERIC) AS baixa_cancelamento_pagar,
                       CAST(NULL AS NUMERIC) AS descontos_obtidos,
                       CAST(NULL AS NUMERIC) AS juros_pagos,
                       CAST(NULL AS NUMERIC) AS receitas_diversas,
                       CAST(NULL AS NUMERIC) AS ajustes_cc
                  FROM talmo.dual

                UNION ALL

                /* DEVOLUCAO VENDAS */
                SELECT NULL, SUM(ne.valor_total), NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
                  FROM talmo_ven.boletim_ocorrencia_dev b
                  JOIN talmo_fin.cliente c ON c.codigo_cliente = b.codigo_cliente
                  JOIN talmo_mat.nota_entrada ne ON ne.sequencial_nota_entrada = b.sequencial_nota_entrada
                 WHERE ne.data_entrada BETWEEN :data_inicial AND :data_final
                   AND ne.codigo_empresa = :codigo_empresa

                UNION ALL

                /* DEVOLUCAO COMPRAS */
                SELECT NULL, NULL, NULL, NULL, SUM(ns.valor_total), NULL, NULL, NULL,
                       NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
                  FROM talmo_mat.nota_devolucao d
                  JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = d.sequencial_nota_saida
                  LEFT JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = ns.codigo_fornecedor
                 WHERE ns.situacao = 'I'
                   AND ns.data_emissao BETWEEN :data_inicial AND :data_final
                   AND ns.codigo_empresa = :codigo_empresa

                UNION ALL

                /* BAIXA TIPO CANCELAMENTO */
                /* talmo_fin.dre_baixa_receber: invoice settlements of receivables that are no sale, joined to
                   their receivable and note, kept by the server */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, SUM(b.valor_bruto), NULL, NULL, NULL, NULL, NULL
                  FROM talmo_fin.dre_baixa_receber b
                 WHERE b.codigo_empresa = :codigo_empresa
                   AND b.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* ABATIMENTOS */
                /* talmo_fin.dre_abatimento: collection instructions that lower a receivable */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       SUM(to_number_strict(a.complemento)), NULL, NULL, NULL, NULL, NULL, NULL, NULL
                  FROM talmo_fin.dre_abatimento a
                 WHERE a.codigo_empresa = :codigo_empresa
                   AND a.codigo_instrucao_cobranca <> 36
                   AND a.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* ABATIMENTOS - ACORDO COMERCIAL */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, SUM(to_number_strict(a.complemento)), NULL, NULL, NULL, NULL, NULL, NULL
                  FROM talmo_fin.dre_abatimento a
                 WHERE a.codigo_empresa = :codigo_empresa
                   AND a.codigo_instrucao_cobranca = 36
                   AND a.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* LIQUIDACOES - RECEBER */
                /* talmo_fin.dre_recebimento holds the receipts through the bank of the receivables of the company,
                   without identified credit, joined as before to their receivable and note */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL,
                       SUM(r.descontos), SUM(r.acrescimos),
                       NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
                  FROM talmo_fin.dre_recebimento r
                 WHERE r.codigo_empresa = :codigo_empresa
                   AND r.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* OUTRAS RECEITAS */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, NULL, NULL, NULL, NULL, SUM(t.valor), NULL
                  FROM talmo_fin.titulo_receber t
                  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
                  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
                  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
                  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
                  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
                 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
                   AND t.origem = 'D'
                   AND t.data_emissao BETWEEN :data_inicial AND :data_final
                   AND t.codigo_empresa = :codigo_empresa

                UNION ALL

                /* LIQUIDACOES FORNECEDORES */
                /* talmo_fin.dre_liquidacao_pagar: payments through the bank x payable x cost line of account 57 */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, NULL, NULL,
                       SUM(ROUND((l.desconto1 + l.desconto2) * dividir(l.custo_valor, l.valor_titulo), 2)),
                       SUM(l.acrescimos),
                       NULL, NULL
                  FROM talmo_fin.dre_liquidacao_pagar l
                 WHERE l.codigo_empresa = :codigo_empresa
                   AND l.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* LIQUIDACOES - ADTO CLIENTES E CREDITOS INDEFINIDOS */
                /* talmo_fin.dre_adiantamento: receipts paid by advances and undefined credits, in the order
                   of the identified credits */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       SUM(a.acrescimos) - SUM(a.descontos),
                       NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
                  FROM talmo_fin.dre_adiantamento a
                 WHERE a.codigo_empresa = :codigo_empresa
                   AND a.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* BAIXA CANCELAMENTO - FORNECEDORES (exceto conversoes e devolucoes) */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, NULL,
                       SUM(ROUND(pg.valor_bruto * dividir(ctp.valor, t.valor), 2)),
                       NULL, NULL, NULL, NULL
                  FROM talmo_fin.pagamento_fatura pg
                  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = pg.codigo_tipo_baixa
                  JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = pg.sequencial_titulo_pagar
                  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
                  JOIN talmo_fis.conta_contabil c ON c.conta = ctp.codigo_empenho
                  JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = t.codigo_fornecedor
                 WHERE ctp.codigo_empenho = 57
                   AND t.origem <> 'A'
                   AND t.codigo_empresa = :codigo_empresa
                   AND tb.tipo <> 'V'
                   AND pg.data BETWEEN :data_inicial AND :data_final
                   AND NOT EXISTS (SELECT 1
                                     FROM talmo_mat.nota_devolucao_abatimento nda
                                    WHERE nda.id_pagamento_fatura = pg.id_pagamento_fatura)

                UNION ALL

                /* ABATIMENTOS - FORNECEDORES */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, NULL, NULL,
                       SUM(ROUND(to_number_strict(h.complemento) * dividir(ctp.valor, t.valor), 2)),
                       NULL, NULL, NULL
                  FROM talmo_fin.historico_ocorrencia h
                  JOIN talmo_fin.ocorrencia_pagar o ON o.id_ocorrencia_pagar = h.id_ocorrencia_pagar
                  JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = h.sequencial_titulo_pagar
                  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
                  JOIN talmo_fis.conta_contabil c ON c.conta = ctp.codigo_empenho
                  JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = t.codigo_fornecedor
                 WHERE ctp.codigo_empenho = 57
                   AND t.origem <> 'A'
                   AND t.codigo_empresa = :codigo_empresa
                   AND o.id_ocorrencia_pagar = 5
                   AND o.atualiza_titulo = 1
                   AND o.campo_modificacao = 'A'
                   AND o.tipo_modificacao = 'S'
                   AND h.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* CREDITOS INDEFINIDOS - DIFERENCA */
                /* talmo_fin.dre_credito_diferenca: bank movement x undefined credit or advance */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       d.diferenca
                  FROM talmo_fin.dre_credito_diferenca d
                 WHERE d.codigo_empresa = :codigo_empresa
                   AND d.data BETWEEN :data_inicial AND :data_final
               ) x
       ) s
