/* Detalhe de CREDITOS INDEFINIDOS - DIFERENCA (Qr_LucroBrutoAtualizado), sobre as tabelas */
SELECT m.data AS DATA,
       cc.codigo_empresa AS CODIGO_EMPRESA,
       'MOVIMENTO BANCARIO' AS DOCUMENTO,
       CAST(m.sequencial_movimento_bancario AS VARCHAR(20)) AS NUMERO,
       cc.descricao AS CONTRAPARTE,
       m.valor - ci.valor AS VALOR,
       'CREDITOS INDEFINIDOS - DIFERENCA' AS RAMO,
       'Movimento ' || CAST(m.sequencial_movimento_bancario AS VARCHAR(20)) || ' de ' || CAST(m.valor AS VARCHAR(40))
         || ', credito indefinido ' || CAST(ci.id_credito_indefinido AS VARCHAR(20)) AS LINHA
  FROM talmo_fin.movimento_bancario m
  JOIN talmo_fin.especie_movimento e ON e.codigo_especie_movimento = m.codigo_especie_movimento
  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
  JOIN talmo_fin.historico_bancario h ON h.codigo_historico_bancario = m.codigo_historico
  JOIN talmo_fin.credito_indefinido ci ON ci.sequencial_movimento_bancario = m.sequencial_movimento_bancario
 WHERE cc.codigo_empresa = :codigo_empresa
   AND ci.tipo IN ('A', 'I')
   AND m.data BETWEEN :data_inicial AND :data_final
 ORDER BY m.data, m.sequencial_movimento_bancario, ci.id_credito_indefinido
