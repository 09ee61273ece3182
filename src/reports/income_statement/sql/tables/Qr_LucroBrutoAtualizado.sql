/* Lucro bruto atualizado: receita liquida, CMV, lucro bruto e os itens financeiros do periodo */
/* dated table CROSS JOIN titulo_receber: SQLite keeps the left table of a CROSS JOIN in the outer
   loop, so these branches read the rows of the period instead of every receivable of the company;
   PostgreSQL plans it as the inner join it is */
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
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, SUM(r.valor_bruto), NULL, NULL, NULL, NULL, NULL
                  FROM talmo_fin.recebimento_fatura r
                  CROSS JOIN talmo_fin.titulo_receber t
                  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = r.codigo_tipo_baixa
                  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
                  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
                  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
                  JOIN talmo_fin.especie_titulo et ON et.sequencial_especie_titulo = t.sequencial_especie_titulo
                  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
                  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
                 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
                   AND t.sequencial_titulo_receber = r.sequencial_titulo_receber
                   AND t.codigo_empresa = :codigo_empresa
                   AND t.origem IN ('F', 'O', 'D')
                   AND tb.tipo <> 'V'
                   AND r.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* ABATIMENTOS */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       SUM(to_number_strict(i.complemento)), NULL, NULL, NULL, NULL, NULL, NULL, NULL
                  FROM talmo_fin.instrucao_titulo i
                  CROSS JOIN talmo_fin.titulo_receber t
                  JOIN talmo_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca
                  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
                  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
                  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
                  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
                  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
                 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
                   AND t.sequencial_titulo_receber = i.sequencial_titulo_receber
                   AND t.codigo_empresa = :codigo_empresa
                   AND t.origem IN ('F', 'O', 'D')
                   AND ic.campo_modificacao = 'A'
                   AND ic.tipo_modificacao = 'A'
                   AND ic.codigo_instrucao_cobranca NOT IN (12, 36)
                   AND i.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* ABATIMENTOS - ACORDO COMERCIAL */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, SUM(to_number_strict(i.complemento)), NULL, NULL, NULL, NULL, NULL, NULL
                  FROM talmo_fin.instrucao_titulo i
                  CROSS JOIN talmo_fin.titulo_receber t
                  JOIN talmo_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca
                  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
                  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
                  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
                  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
                  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
                 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
                   AND t.sequencial_titulo_receber = i.sequencial_titulo_receber
                   AND t.codigo_empresa = :codigo_empresa
                   AND t.origem IN ('F', 'O', 'D')
                   AND ic.campo_modificacao = 'A'
                   AND ic.tipo_modificacao = 'A'
                   AND ic.codigo_instrucao_cobranca = 36
                   AND i.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* LIQUIDACOES - RECEBER */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL,
                       SUM(r.desconto1 + r.desconto2), SUM(r.acrescimo1 + r.acrescimo2),
                       NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
                  FROM talmo_fin.recebimento_titulo r
                  CROSS JOIN talmo_fin.titulo_receber t
                  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = r.codigo_tipo_baixa
                  JOIN talmo_fin.movimento_bancario m ON m.sequencial_movimento_bancario = r.sequencial_movimento_bancario
                  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
                  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
                  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
                  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
                  JOIN talmo_fin.especie_titulo et ON et.sequencial_especie_titulo = t.sequencial_especie_titulo
                  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
                  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
                 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
                   AND t.sequencial_titulo_receber = r.sequencial_titulo_receber
                   AND t.codigo_empresa = :codigo_empresa
                   AND t.origem IN ('F', 'O', 'D', 'T')
                   AND r.data BETWEEN :data_inicial AND :data_final
                   AND NOT EXISTS (SELECT 1
                                     FROM talmo_fin.credito_identificado cid
                                    WHERE cid.id_recebimento_titulo = r.id_recebimento_titulo)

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
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, NULL, NULL,
                       SUM(ROUND((pg.desconto1 + pg.desconto2) * dividir(ctp.valor, t.valor), 2)),
                       SUM(pg.acrescimo1 + pg.acrescimo2),
                       NULL, NULL
                  FROM talmo_fin.pagamento_titulo pg
                  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = pg.codigo_tipo_baixa
                  JOIN talmo_fin.movimento_bancario m ON m.sequencial_movimento_bancario = pg.sequencial_movimento_bancario
                  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
                  JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = pg.sequencial_titulo_pagar
                  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
                  JOIN talmo_fis.conta_contabil c ON c.conta = ctp.codigo_empenho
                  JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = t.codigo_fornecedor
                 WHERE ctp.codigo_empenho = 57
                   AND t.origem <> 'A'
                   AND t.codigo_empresa = :codigo_empresa
                   AND pg.data BETWEEN :data_inicial AND :data_final

                UNION ALL

                /* LIQUIDACOES - ADTO CLIENTES E CREDITOS INDEFINIDOS */
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       SUM(r.acrescimo1 + r.acrescimo2) - SUM(r.desconto1 + r.desconto2),
                       NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL
                  FROM talmo_fin.credito_identificado cid
                  CROSS JOIN talmo_fin.recebimento_titulo r
                  CROSS JOIN talmo_fin.titulo_receber t
                  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = r.codigo_tipo_baixa
                  JOIN talmo_fin.credito_indefinido ci ON ci.id_credito_indefinido = cid.id_credito_indefinido
                  JOIN talmo_fin.movimento_bancario m ON m.sequencial_movimento_bancario = ci.sequencial_movimento_bancario
                  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
                  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
                  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
                  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
                  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
                  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
                 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
                   AND r.id_recebimento_titulo = cid.id_recebimento_titulo
                   AND t.sequencial_titulo_receber = r.sequencial_titulo_receber
                   AND t.codigo_empresa = :codigo_empresa
                   AND t.origem IN ('F', 'O', 'D')
                   AND r.data BETWEEN :data_inicial AND :data_final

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
                SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       NULL, NULL, NULL, NULL, NULL, NULL, NULL,
                       m.valor - ci.valor
                  FROM talmo_fin.movimento_bancario m
                  JOIN talmo_fin.especie_movimento e ON e.codigo_especie_movimento = m.codigo_especie_movimento
                  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
                  JOIN talmo_fin.historico_bancario h ON h.codigo_historico_bancario = m.codigo_historico
                  JOIN talmo_fin.credito_indefinido ci ON ci.sequencial_movimento_bancario = m.sequencial_movimento_bancario
                 WHERE cc.codigo_empresa = :codigo_empresa
                   AND ci.tipo IN ('A', 'I')
                   AND m.data BETWEEN :data_inicial AND :data_final
               ) x
       ) s
