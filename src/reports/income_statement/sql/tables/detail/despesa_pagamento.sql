/* Detalhe de PAGAMENTOS DESPESAS - CONTRA PARTIDA EM DRE (Qr_DespesaContabil), sobre as tabelas */
SELECT m.data AS DATA,
       cc.codigo_empresa AS CODIGO_EMPRESA,
       'PAGAMENTO DE TITULO' AS DOCUMENTO,
       CAST(t.sequencial_titulo_pagar AS VARCHAR(20)) AS NUMERO,
       fo.nome AS CONTRAPARTE,
       -(pg.valor_liquido * dividir(ctp.valor, t.valor)) AS VALOR,
       'PAGAMENTOS DESPESAS - CONTRA PARTIDA EM DRE' AS RAMO,
       'Pagamento ' || CAST(pg.id_pagamento_titulo AS VARCHAR(20)) || ' do titulo '
         || CAST(t.sequencial_titulo_pagar AS VARCHAR(20)) || ', movimento '
         || CAST(m.sequencial_movimento_bancario AS VARCHAR(20)) || ', rateio '
         || CAST(ctp.id_custo_titulo_pagar AS VARCHAR(20)) || ', conta ' || CAST(c.conta AS VARCHAR(20)) || ' '
         || COALESCE(c.descricao, '')
         || COALESCE(', objeto de custo ' || CAST(o.codigo_objeto_custo AS VARCHAR(20)) || ' ' || o.descricao, '')
         AS LINHA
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
  LEFT JOIN talmo_mat.fornecedor fo ON fo.codigo_fornecedor = t.codigo_fornecedor
 WHERE ctp.codigo_empenho NOT IN (57, 49, 362, 1021, 1006, 1008, 1061, 128)
   AND t.origem <> 'A'
   AND cc.codigo_empresa = CASE WHEN :codigo_empresa = 0 THEN cc.codigo_empresa ELSE :codigo_empresa END
   AND m.data BETWEEN :data_inicial AND :data_final
   AND (:todas_contas = 1 OR c.conta = :conta)
   AND (:listar_objeto_custo = 0 OR COALESCE(o.codigo_objeto_custo, -1) = :codigo_objeto_custo)
 ORDER BY m.data, m.sequencial_movimento_bancario, pg.id_pagamento_titulo, ctp.id_custo_titulo_pagar
