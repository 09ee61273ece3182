/* Detalhe de CONTRA PARTIDA DRE - MOVIMENTO BANCARIO (Qr_DespesaContabil), sobre as tabelas */
SELECT m.data AS DATA,
       cc.codigo_empresa AS CODIGO_EMPRESA,
       'MOVIMENTO BANCARIO' AS DOCUMENTO,
       CAST(m.sequencial_movimento_bancario AS VARCHAR(20)) AS NUMERO,
       cc.descricao AS CONTRAPARTE,
       CASE WHEN e.tipo = 'C' THEN m.valor ELSE -m.valor END AS VALOR,
       'CONTRA PARTIDA DRE - MOVIMENTO BANCARIO' AS RAMO,
       'Movimento ' || CAST(m.sequencial_movimento_bancario AS VARCHAR(20)) || ' (' || e.tipo || '), conta '
         || CAST(c.conta AS VARCHAR(20)) || ' ' || COALESCE(c.descricao, '')
         || COALESCE(', objeto de custo ' || CAST(o.codigo_objeto_custo AS VARCHAR(20)) || ' ' || o.descricao, '')
         AS LINHA
  FROM talmo_fin.movimento_bancario m
  JOIN talmo_fin.especie_movimento e ON e.codigo_especie_movimento = m.codigo_especie_movimento
  JOIN talmo_fin.historico_bancario h ON h.codigo_historico_bancario = m.codigo_historico
  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
  JOIN talmo_fis.conta_contabil c ON c.conta = COALESCE(m.codigo_empenho, h.codigo_empenho)
  LEFT JOIN talmo_ger.objeto_custo o
         ON o.codigo_objeto_custo = CASE WHEN :listar_objeto_custo = 1 THEN m.codigo_objeto_custo END
 WHERE e.tipo IN ('C', 'D')
   AND h.transferencia = 0
   AND cc.sequencial_conta_corrente NOT IN (66, 76)
   AND cc.codigo_empresa = CASE WHEN :codigo_empresa = 0 THEN cc.codigo_empresa ELSE :codigo_empresa END
   AND m.data BETWEEN :data_inicial AND :data_final
   AND m.origem NOT IN ('P', 'R')
   AND (:todas_contas = 1 OR c.conta = :conta)
   AND (:listar_objeto_custo = 0 OR COALESCE(o.codigo_objeto_custo, -1) = :codigo_objeto_custo)
 ORDER BY m.data, m.sequencial_movimento_bancario
