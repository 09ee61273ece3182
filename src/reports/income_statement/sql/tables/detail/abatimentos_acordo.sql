/* Detalhe de ABATIMENTOS - ACORDO COMERCIAL (Qr_LucroBrutoAtualizado), sobre as tabelas */
SELECT i.data AS DATA,
       t.codigo_empresa AS CODIGO_EMPRESA,
       'INSTRUCAO DE TITULO A RECEBER' AS DOCUMENTO,
       CAST(t.sequencial_titulo_receber AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       to_number_strict(i.complemento) AS VALOR,
       'ABATIMENTOS - ACORDO COMERCIAL' AS RAMO,
       'Instrucao ' || CAST(i.id_instrucao_titulo AS VARCHAR(20)) || ' do titulo '
         || CAST(t.sequencial_titulo_receber AS VARCHAR(20)) || ', instrucao de cobranca '
         || CAST(i.codigo_instrucao_cobranca AS VARCHAR(20)) || ', complemento ' || COALESCE(i.complemento, '')
         || COALESCE(', nota de saida ' || CAST(rt.sequencial_nota_saida AS VARCHAR(20)), '') AS LINHA
  FROM talmo_fin.instrucao_titulo i
  CROSS JOIN talmo_fin.titulo_receber t
  JOIN talmo_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca
  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND t.sequencial_titulo_receber = i.sequencial_titulo_receber
   AND t.codigo_empresa = :codigo_empresa
   AND t.origem IN ('F', 'O', 'D')
   AND ic.campo_modificacao = 'A'
   AND ic.tipo_modificacao = 'A'
   AND ic.codigo_instrucao_cobranca = 36
   AND i.data BETWEEN :data_inicial AND :data_final
 ORDER BY i.data, i.id_instrucao_titulo
