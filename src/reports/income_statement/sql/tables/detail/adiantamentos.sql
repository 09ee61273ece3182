/* Detalhe de LIQUIDACOES - ADTO CLIENTES E CREDITOS INDEFINIDOS (Qr_LucroBrutoAtualizado), sobre as tabelas */
SELECT r.data AS DATA,
       t.codigo_empresa AS CODIGO_EMPRESA,
       'CREDITO IDENTIFICADO' AS DOCUMENTO,
       CAST(cid.id_credito_identificado AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       COALESCE(r.acrescimo1 + r.acrescimo2, 0) - COALESCE(r.desconto1 + r.desconto2, 0) AS VALOR,
       'LIQUIDACOES - ADTO CLIENTES E CREDITOS INDEFINIDOS' AS RAMO,
       'Credito identificado ' || CAST(cid.id_credito_identificado AS VARCHAR(20)) || ', recebimento '
         || CAST(r.id_recebimento_titulo AS VARCHAR(20)) || ' do titulo '
         || CAST(t.sequencial_titulo_receber AS VARCHAR(20))
         || COALESCE(', nota de saida ' || CAST(rt.sequencial_nota_saida AS VARCHAR(20)), '') AS LINHA
  FROM talmo_fin.credito_identificado cid
  CROSS JOIN talmo_fin.recebimento_titulo r
  CROSS JOIN talmo_fin.titulo_receber t
  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = r.codigo_tipo_baixa
  JOIN talmo_fin.credito_indefinido ci ON ci.id_credito_indefinido = cid.id_credito_indefinido
  JOIN talmo_fin.movimento_bancario m ON m.sequencial_movimento_bancario = ci.sequencial_movimento_bancario
  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND r.id_recebimento_titulo = cid.id_recebimento_titulo
   AND t.sequencial_titulo_receber = r.sequencial_titulo_receber
   AND t.codigo_empresa = :codigo_empresa
   AND t.origem IN ('F', 'O', 'D')
   AND r.data BETWEEN :data_inicial AND :data_final
   AND COALESCE(r.acrescimo1 + r.acrescimo2, 0) - COALESCE(r.desconto1 + r.desconto2, 0) <> 0
 ORDER BY r.data, cid.id_credito_identificado
