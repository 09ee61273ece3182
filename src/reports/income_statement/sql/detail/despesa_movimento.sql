/* Detalhe de CONTRA PARTIDA DRE - MOVIMENTO BANCARIO (Qr_DespesaContabil): uma linha por movimento bancario da conta,
   credito positivo e debito negativo, como o saldo os soma */
SELECT d.data AS DATA,
       d.codigo_empresa AS CODIGO_EMPRESA,
       'MOVIMENTO BANCARIO' AS DOCUMENTO,
       CAST(d.sequencial_movimento_bancario AS VARCHAR(20)) AS NUMERO,
       cc.descricao AS CONTRAPARTE,
       CASE WHEN d.tipo = 'C' THEN d.valor ELSE -d.valor END AS VALOR,
       'CONTRA PARTIDA DRE - MOVIMENTO BANCARIO' AS RAMO,
       'Movimento ' || CAST(d.sequencial_movimento_bancario AS VARCHAR(20)) || ' (' || d.tipo || '), conta '
         || CAST(d.conta AS VARCHAR(20)) || ' ' || COALESCE(d.conta_descricao, '')
         || COALESCE(', objeto de custo ' || CAST(d.objeto_codigo AS VARCHAR(20)) || ' ' || d.objeto_descricao, '')
         AS LINHA
  FROM talmo_fin.dre_despesa_movimento d
  LEFT JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = d.sequencial_conta_corrente
 WHERE d.codigo_empresa = CASE WHEN :codigo_empresa = 0 THEN d.codigo_empresa ELSE :codigo_empresa END
   AND d.data BETWEEN :data_inicial AND :data_final
   AND (:todas_contas = 1 OR d.conta = :conta)
   AND (:listar_objeto_custo = 0 OR COALESCE(d.objeto_codigo, -1) = :codigo_objeto_custo)
 ORDER BY d.data, d.sequencial_movimento_bancario
