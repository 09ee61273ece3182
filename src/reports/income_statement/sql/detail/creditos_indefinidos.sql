/* Detalhe de CREDITOS INDEFINIDOS - DIFERENCA (Qr_LucroBrutoAtualizado): uma linha por movimento bancario x credito
   indefinido ou adiantamento */
SELECT d.data AS DATA,
       d.codigo_empresa AS CODIGO_EMPRESA,
       'MOVIMENTO BANCARIO' AS DOCUMENTO,
       CAST(d.sequencial_movimento_bancario AS VARCHAR(20)) AS NUMERO,
       cc.descricao AS CONTRAPARTE,
       d.diferenca AS VALOR,
       'CREDITOS INDEFINIDOS - DIFERENCA' AS RAMO,
       'Movimento ' || CAST(d.sequencial_movimento_bancario AS VARCHAR(20)) || ' de ' || CAST(d.valor AS VARCHAR(40))
         || ', credito indefinido ' || CAST(d.id_credito_indefinido AS VARCHAR(20)) AS LINHA
  FROM talmo_fin.dre_credito_diferenca d
  LEFT JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = d.sequencial_conta_corrente
 WHERE d.codigo_empresa = :codigo_empresa
   AND d.data BETWEEN :data_inicial AND :data_final
 ORDER BY d.data, d.sequencial_movimento_bancario, d.id_credito_indefinido
