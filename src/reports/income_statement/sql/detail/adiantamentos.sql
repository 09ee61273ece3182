/* Detalhe de LIQUIDACOES - ADTO CLIENTES E CREDITOS INDEFINIDOS (Qr_LucroBrutoAtualizado): uma linha por credito
   identificado; o ramo soma os acrescimos menos os descontos */
SELECT a.data AS DATA,
       a.codigo_empresa AS CODIGO_EMPRESA,
       'CREDITO IDENTIFICADO' AS DOCUMENTO,
       CAST(a.id_credito_identificado AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       COALESCE(a.acrescimos, 0) - COALESCE(a.descontos, 0) AS VALOR,
       'LIQUIDACOES - ADTO CLIENTES E CREDITOS INDEFINIDOS' AS RAMO,
       'Credito identificado ' || CAST(a.id_credito_identificado AS VARCHAR(20)) || ', recebimento '
         || COALESCE(CAST(cid.id_recebimento_titulo AS VARCHAR(20)), '') || ' do titulo '
         || COALESCE(CAST(r.sequencial_titulo_receber AS VARCHAR(20)), '')
         || COALESCE(', nota de saida ' || CAST(a.sequencial_nota_saida AS VARCHAR(20)), '') AS LINHA
  FROM talmo_fin.dre_adiantamento a
  LEFT JOIN talmo_fin.credito_identificado cid ON cid.id_credito_identificado = a.id_credito_identificado
  LEFT JOIN talmo_fin.recebimento_titulo r ON r.id_recebimento_titulo = cid.id_recebimento_titulo
  LEFT JOIN talmo_fin.titulo_receber t ON t.sequencial_titulo_receber = r.sequencial_titulo_receber
  LEFT JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
 WHERE a.codigo_empresa = :codigo_empresa
   AND a.data BETWEEN :data_inicial AND :data_final
   AND COALESCE(a.acrescimos, 0) - COALESCE(a.descontos, 0) <> 0
 ORDER BY a.data, a.id_credito_identificado
