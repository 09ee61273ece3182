/* Detalhe de LIQUIDACOES FORNECEDORES (Qr_LucroBrutoAtualizado), sobre as tabelas;
   parcela 1: os descontos obtidos, 2 os juros pagos */
SELECT pg.data AS DATA,
       t.codigo_empresa AS CODIGO_EMPRESA,
       'PAGAMENTO DE TITULO' AS DOCUMENTO,
       CAST(t.sequencial_titulo_pagar AS VARCHAR(20)) AS NUMERO,
       f.nome AS CONTRAPARTE,
       CASE WHEN :parcela = 1 THEN ROUND((pg.desconto1 + pg.desconto2) * dividir(ctp.valor, t.valor), 2)
            ELSE pg.acrescimo1 + pg.acrescimo2 END AS VALOR,
       'LIQUIDACOES FORNECEDORES' AS RAMO,
       'Pagamento ' || CAST(pg.id_pagamento_titulo AS VARCHAR(20)) || ' do titulo '
         || CAST(t.sequencial_titulo_pagar AS VARCHAR(20)) || ', rateio ' || CAST(ctp.id_custo_titulo_pagar AS VARCHAR(20))
         || ', conta corrente ' || COALESCE(cc.descricao, '') AS LINHA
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
   AND CASE WHEN :parcela = 1 THEN ROUND((pg.desconto1 + pg.desconto2) * dividir(ctp.valor, t.valor), 2)
            ELSE pg.acrescimo1 + pg.acrescimo2 END <> 0
 ORDER BY pg.data, pg.id_pagamento_titulo, ctp.id_custo_titulo_pagar
