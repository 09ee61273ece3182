/* Detalhe de BAIXA CANCELAMENTO - FORNECEDORES (Qr_LucroBrutoAtualizado): uma linha por baixa de fatura a pagar x
   rateio da conta 57, arredondada por linha como o ramo a soma */
SELECT pg.data AS DATA,
       t.codigo_empresa AS CODIGO_EMPRESA,
       'BAIXA DE TITULO A PAGAR' AS DOCUMENTO,
       CAST(t.sequencial_titulo_pagar AS VARCHAR(20)) AS NUMERO,
       f.nome AS CONTRAPARTE,
       ROUND(pg.valor_bruto * dividir(ctp.valor, t.valor), 2) AS VALOR,
       'BAIXA CANCELAMENTO - FORNECEDORES' AS RAMO,
       'Baixa ' || CAST(pg.id_pagamento_fatura AS VARCHAR(20)) || ' do titulo '
         || CAST(t.sequencial_titulo_pagar AS VARCHAR(20)) || ', rateio ' || CAST(ctp.id_custo_titulo_pagar AS VARCHAR(20))
         || ', tipo de baixa ' || COALESCE(tb.descricao, '') AS LINHA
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
 ORDER BY pg.data, pg.id_pagamento_fatura, ctp.id_custo_titulo_pagar
