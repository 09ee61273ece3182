/* Detalhe de LIQUIDACOES FORNECEDORES (Qr_LucroBrutoAtualizado): uma linha por pagamento pelo banco x rateio da
   conta 57; parcela 1: os descontos obtidos (arredondados por linha como o ramo os soma), 2 os juros pagos */
SELECT x.data AS DATA,
       x.codigo_empresa AS CODIGO_EMPRESA,
       'PAGAMENTO DE TITULO' AS DOCUMENTO,
       CAST(x.sequencial_titulo_pagar AS VARCHAR(20)) AS NUMERO,
       f.nome AS CONTRAPARTE,
       x.valor AS VALOR,
       'LIQUIDACOES FORNECEDORES' AS RAMO,
       'Pagamento ' || CAST(x.id_pagamento_titulo AS VARCHAR(20)) || ' do titulo '
         || CAST(x.sequencial_titulo_pagar AS VARCHAR(20)) || ', rateio ' || CAST(x.id_custo_titulo_pagar AS VARCHAR(20))
         || ', conta corrente ' || COALESCE(cc.descricao, '') AS LINHA
  FROM (SELECT l.data, l.codigo_empresa, l.id_pagamento_titulo, l.sequencial_titulo_pagar, l.id_custo_titulo_pagar,
               l.sequencial_movimento_bancario,
               CASE WHEN :parcela = 1 THEN ROUND((l.desconto1 + l.desconto2) * dividir(l.custo_valor, l.valor_titulo), 2)
                    ELSE l.acrescimos END AS valor
          FROM talmo_fin.dre_liquidacao_pagar l
         WHERE l.codigo_empresa = :codigo_empresa
           AND l.data BETWEEN :data_inicial AND :data_final) x
  LEFT JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = x.sequencial_titulo_pagar
  LEFT JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = t.codigo_fornecedor
  LEFT JOIN talmo_fin.movimento_bancario m ON m.sequencial_movimento_bancario = x.sequencial_movimento_bancario
  LEFT JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
 WHERE x.valor <> 0
 ORDER BY x.data, x.id_pagamento_titulo, x.id_custo_titulo_pagar
