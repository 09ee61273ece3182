/* Detalhe de CONTRA PARTIDA DRE - COMPENSACAO DE ADTO FORNECEDORES (Qr_DespesaContabil): uma linha por vencimento
   de nota pago com adiantamento x rateio da conta, debito (negativo no saldo) */
SELECT n.data_entrada AS DATA,
       t.codigo_empresa AS CODIGO_EMPRESA,
       'NOTA DE ENTRADA' AS DOCUMENTO,
       CAST(n.sequencial_nota_entrada AS VARCHAR(20)) AS NUMERO,
       f.nome AS CONTRAPARTE,
       -(vn.valor_pago * dividir(ctp.valor, t.valor)) AS VALOR,
       'CONTRA PARTIDA DRE - COMPENSACAO DE ADTO FORNECEDORES' AS RAMO,
       'Vencimento ' || CAST(vn.sequencial_vencimento AS VARCHAR(20)) || ' da nota '
         || CAST(n.sequencial_nota_entrada AS VARCHAR(20)) || ', adiantamento do titulo '
         || CAST(t.sequencial_titulo_pagar AS VARCHAR(20)) || ', rateio ' || CAST(ctp.id_custo_titulo_pagar AS VARCHAR(20))
         || ', conta ' || CAST(c.conta AS VARCHAR(20)) || ' ' || COALESCE(c.descricao, '')
         || COALESCE(', objeto de custo ' || CAST(o.codigo_objeto_custo AS VARCHAR(20)) || ' ' || o.descricao, '')
         AS LINHA
  FROM talmo_mat.nota_entrada n
  JOIN talmo_mat.vencimentos_nota vn ON vn.sequencial_nota_entrada = n.sequencial_nota_entrada
  JOIN talmo_fin.adiantamento_fornecedor adf ON adf.sequencial_titulo_pagar = vn.sequencial_titulo_pagar
  JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = adf.sequencial_titulo_pagar
  JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = t.codigo_fornecedor
  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
  JOIN talmo_fis.conta_contabil c ON c.conta = ctp.codigo_empenho
  LEFT JOIN talmo_ger.objeto_custo o
         ON o.codigo_objeto_custo = CASE WHEN :listar_objeto_custo = 1 THEN ctp.codigo_objeto_custo END
 WHERE ctp.codigo_empenho <> 57
   AND t.codigo_empresa = CASE WHEN :codigo_empresa = 0 THEN t.codigo_empresa ELSE :codigo_empresa END
   AND n.data_entrada BETWEEN :data_inicial AND :data_final
   AND (:todas_contas = 1 OR c.conta = :conta)
   AND (:listar_objeto_custo = 0 OR COALESCE(o.codigo_objeto_custo, -1) = :codigo_objeto_custo)
 ORDER BY n.data_entrada, n.sequencial_nota_entrada, vn.sequencial_vencimento, ctp.id_custo_titulo_pagar
