/* Detalhe de BAIXA TIPO CANCELAMENTO (Qr_LucroBrutoAtualizado): uma linha por baixa de fatura a receber */
SELECT b.data AS DATA,
       b.codigo_empresa AS CODIGO_EMPRESA,
       'BAIXA DE TITULO A RECEBER' AS DOCUMENTO,
       CAST(b.sequencial_titulo_receber AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       b.valor_bruto AS VALOR,
       'BAIXA TIPO CANCELAMENTO' AS RAMO,
       'Baixa ' || CAST(b.id_recebimento_fatura AS VARCHAR(20)) || ' do titulo '
         || CAST(b.sequencial_titulo_receber AS VARCHAR(20)) || ', tipo de baixa '
         || CAST(b.codigo_tipo_baixa AS VARCHAR(20))
         || COALESCE(', nota de saida ' || CAST(b.sequencial_nota_saida AS VARCHAR(20)), '') AS LINHA
  FROM talmo_fin.dre_baixa_receber b
  LEFT JOIN talmo_fin.titulo_receber t ON t.sequencial_titulo_receber = b.sequencial_titulo_receber
  LEFT JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
 WHERE b.codigo_empresa = :codigo_empresa
   AND b.data BETWEEN :data_inicial AND :data_final
 ORDER BY b.data, b.id_recebimento_fatura
