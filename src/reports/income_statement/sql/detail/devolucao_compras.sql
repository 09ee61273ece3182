/* Detalhe de DEVOLUCAO COMPRAS (Qr_LucroBrutoAtualizado): uma linha por nota de devolucao com sua nota de saida */
SELECT ns.data_emissao AS DATA,
       ns.codigo_empresa AS CODIGO_EMPRESA,
       'NOTA DE SAIDA' AS DOCUMENTO,
       CAST(ns.sequencial_nota_saida AS VARCHAR(20)) AS NUMERO,
       f.nome AS CONTRAPARTE,
       ns.valor_total AS VALOR,
       'DEVOLUCAO COMPRAS' AS RAMO,
       'Nota de devolucao ' || CAST(d.sequencial_nota_devolucao AS VARCHAR(20)) || ', nota de saida '
         || CAST(ns.sequencial_nota_saida AS VARCHAR(20))
         || COALESCE(', fornecedor ' || CAST(ns.codigo_fornecedor AS VARCHAR(20)), '') AS LINHA
  FROM talmo_mat.nota_devolucao d
  JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = d.sequencial_nota_saida
  LEFT JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = ns.codigo_fornecedor
 WHERE ns.situacao = 'I'
   AND ns.data_emissao BETWEEN :data_inicial AND :data_final
   AND ns.codigo_empresa = :codigo_empresa
 ORDER BY ns.data_emissao, ns.sequencial_nota_saida, d.sequencial_nota_devolucao
