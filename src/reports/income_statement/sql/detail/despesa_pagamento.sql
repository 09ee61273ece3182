/* Detalhe de PAGAMENTOS DESPESAS - CONTRA PARTIDA EM DRE (Qr_DespesaContabil): uma linha por movimento bancario x
   pagamento x rateio da conta, debito (negativo no saldo) */
SELECT d.data AS DATA,
       d.codigo_empresa AS CODIGO_EMPRESA,
       'PAGAMENTO DE TITULO' AS DOCUMENTO,
       CAST(d.sequencial_titulo_pagar AS VARCHAR(20)) AS NUMERO,
       f.nome AS CONTRAPARTE,
       -(d.valor_liquido * dividir(d.custo_valor, d.valor_titulo)) AS VALOR,
       'PAGAMENTOS DESPESAS - CONTRA PARTIDA EM DRE' AS RAMO,
       'Pagamento ' || CAST(d.id_pagamento_titulo AS VARCHAR(20)) || ' do titulo '
         || CAST(d.sequencial_titulo_pagar AS VARCHAR(20)) || ', movimento '
         || CAST(d.sequencial_movimento_bancario AS VARCHAR(20)) || ', rateio '
         || CAST(d.id_custo_titulo_pagar AS VARCHAR(20)) || ', conta ' || CAST(d.conta AS VARCHAR(20)) || ' '
         || COALESCE(d.conta_descricao, '')
         || COALESCE(', objeto de custo ' || CAST(d.objeto_codigo AS VARCHAR(20)) || ' ' || d.objeto_descricao, '')
         AS LINHA
  FROM talmo_fin.dre_despesa_pagamento d
  LEFT JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = d.sequencial_titulo_pagar
  LEFT JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = t.codigo_fornecedor
 WHERE d.codigo_empresa = CASE WHEN :codigo_empresa = 0 THEN d.codigo_empresa ELSE :codigo_empresa END
   AND d.data BETWEEN :data_inicial AND :data_final
   AND (:todas_contas = 1 OR d.conta = :conta)
   AND (:listar_objeto_custo = 0 OR COALESCE(d.objeto_codigo, -1) = :codigo_objeto_custo)
 ORDER BY d.data, d.sequencial_movimento_bancario, d.id_pagamento_titulo, d.id_custo_titulo_pagar
