/* Detalhe de LIQUIDACOES - RECEBER (Qr_LucroBrutoAtualizado), sobre as tabelas;
   parcela 1: os descontos concedidos, 2 os juros cobrados (acrescimos) */
SELECT r.data AS DATA,
       t.codigo_empresa AS CODIGO_EMPRESA,
       'RECEBIMENTO DE TITULO' AS DOCUMENTO,
       CAST(t.sequencial_titulo_receber AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       CASE WHEN :parcela = 1 THEN r.desconto1 + r.desconto2 ELSE r.acrescimo1 + r.acrescimo2 END AS VALOR,
       'LIQUIDACOES - RECEBER' AS RAMO,
       'Recebimento ' || CAST(r.id_recebimento_titulo AS VARCHAR(20)) || ' do titulo '
         || CAST(t.sequencial_titulo_receber AS VARCHAR(20)) || ', conta corrente ' || COALESCE(cc.descricao, '')
         || COALESCE(', nota de saida ' || CAST(rt.sequencial_nota_saida AS VARCHAR(20)), '') AS LINHA
  FROM talmo_fin.recebimento_titulo r
  CROSS JOIN talmo_fin.titulo_receber t
  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = r.codigo_tipo_baixa
  JOIN talmo_fin.movimento_bancario m ON m.sequencial_movimento_bancario = r.sequencial_movimento_bancario
  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
  JOIN talmo_fin.especie_titulo et ON et.sequencial_especie_titulo = t.sequencial_especie_titulo
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND t.sequencial_titulo_receber = r.sequencial_titulo_receber
   AND t.codigo_empresa = :codigo_empresa
   AND t.origem IN ('F', 'O', 'D', 'T')
   AND r.data BETWEEN :data_inicial AND :data_final
   AND NOT EXISTS (SELECT 1
                     FROM talmo_fin.credito_identificado cid
                    WHERE cid.id_recebimento_titulo = r.id_recebimento_titulo)
   AND CASE WHEN :parcela = 1 THEN r.desconto1 + r.desconto2 ELSE r.acrescimo1 + r.acrescimo2 END <> 0
 ORDER BY r.data, r.id_recebimento_titulo
