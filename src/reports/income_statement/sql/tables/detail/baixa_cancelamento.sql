/* Detalhe de BAIXA TIPO CANCELAMENTO (Qr_LucroBrutoAtualizado), sobre as tabelas */
SELECT r.data AS DATA,
       t.codigo_empresa AS CODIGO_EMPRESA,
       'BAIXA DE TITULO A RECEBER' AS DOCUMENTO,
       CAST(t.sequencial_titulo_receber AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       r.valor_bruto AS VALOR,
       'BAIXA TIPO CANCELAMENTO' AS RAMO,
       'Baixa ' || CAST(r.id_recebimento_fatura AS VARCHAR(20)) || ' do titulo '
         || CAST(t.sequencial_titulo_receber AS VARCHAR(20)) || ', tipo de baixa '
         || CAST(r.codigo_tipo_baixa AS VARCHAR(20))
         || COALESCE(', nota de saida ' || CAST(rt.sequencial_nota_saida AS VARCHAR(20)), '') AS LINHA
  FROM talmo_fin.recebimento_fatura r
  CROSS JOIN talmo_fin.titulo_receber t
  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = r.codigo_tipo_baixa
  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
  JOIN talmo_fin.especie_titulo et ON et.sequencial_especie_titulo = t.sequencial_especie_titulo
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND t.sequencial_titulo_receber = r.sequencial_titulo_receber
   AND t.codigo_empresa = :codigo_empresa
   AND t.origem IN ('F', 'O', 'D')
   AND tb.tipo <> 'V'
   AND r.data BETWEEN :data_inicial AND :data_final
 ORDER BY r.data, r.id_recebimento_fatura
