/* Detalhe de ABATIMENTOS (Qr_LucroBrutoAtualizado): uma linha por instrucao de cobranca que abate um titulo */
SELECT a.data AS DATA,
       a.codigo_empresa AS CODIGO_EMPRESA,
       'INSTRUCAO DE TITULO A RECEBER' AS DOCUMENTO,
       CAST(a.sequencial_titulo_receber AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       to_number_strict(a.complemento) AS VALOR,
       'ABATIMENTOS' AS RAMO,
       'Instrucao ' || CAST(a.id_instrucao_titulo AS VARCHAR(20)) || ' do titulo '
         || CAST(a.sequencial_titulo_receber AS VARCHAR(20)) || ', instrucao de cobranca '
         || CAST(a.codigo_instrucao_cobranca AS VARCHAR(20)) || ', complemento ' || COALESCE(a.complemento, '')
         || COALESCE(', nota de saida ' || CAST(a.sequencial_nota_saida AS VARCHAR(20)), '') AS LINHA
  FROM talmo_fin.dre_abatimento a
  LEFT JOIN talmo_fin.titulo_receber t ON t.sequencial_titulo_receber = a.sequencial_titulo_receber
  LEFT JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
 WHERE a.codigo_empresa = :codigo_empresa
   AND a.codigo_instrucao_cobranca <> 36
   AND a.data BETWEEN :data_inicial AND :data_final
 ORDER BY a.data, a.id_instrucao_titulo
