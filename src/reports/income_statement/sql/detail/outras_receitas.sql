/* Detalhe de OUTRAS RECEITAS (Qr_LucroBrutoAtualizado): uma linha por titulo a receber de origem D e nota */
SELECT t.data_emissao AS DATA,
       t.codigo_empresa AS CODIGO_EMPRESA,
       'TITULO A RECEBER' AS DOCUMENTO,
       CAST(t.sequencial_titulo_receber AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       t.valor AS VALOR,
       'OUTRAS RECEITAS' AS RAMO,
       'Titulo ' || CAST(t.sequencial_titulo_receber AS VARCHAR(20)) || ', conta ' || CAST(e.conta AS VARCHAR(20))
         || ' ' || COALESCE(e.descricao, '') || ', especie de cobranca ' || COALESCE(es.descricao, '')
         || COALESCE(', nota de saida ' || CAST(rt.sequencial_nota_saida AS VARCHAR(20)), '') AS LINHA
  FROM talmo_fin.titulo_receber t
  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND t.origem = 'D'
   AND t.data_emissao BETWEEN :data_inicial AND :data_final
   AND t.codigo_empresa = :codigo_empresa
 ORDER BY t.data_emissao, t.sequencial_titulo_receber
