/* Detalhe de COMPRAS (Qr_Relatorio): uma linha por item de nota de entrada x titulo x rateio da conta 57 */
SELECT c.data_entrada AS DATA,
       c.codigo_empresa AS CODIGO_EMPRESA,
       'NOTA DE ENTRADA' AS DOCUMENTO,
       CAST(c.sequencial_nota_entrada AS VARCHAR(20)) AS NUMERO,
       f.nome AS CONTRAPARTE,
       c.valor_itens * dividir(c.valor_titulo, c.valor_nota) * dividir(c.valor_custo, c.valor_titulo) AS VALOR,
       'COMPRAS' AS RAMO,
       'Item ' || CAST(c.sequencial_item_entrada AS VARCHAR(20)) || ' de ' || CAST(c.valor_itens AS VARCHAR(40))
         || ' da nota de ' || CAST(c.valor_nota AS VARCHAR(40))
         || ', titulo a pagar ' || CAST(c.sequencial_titulo_pagar AS VARCHAR(20)) || ' de ' || CAST(c.valor_titulo AS VARCHAR(40))
         || ', rateio ' || CAST(c.id_custo_titulo_pagar AS VARCHAR(20)) || ' de ' || CAST(c.valor_custo AS VARCHAR(40))
         || ', grupo ' || CAST(c.codigo_familia AS VARCHAR(20)) || '.' || CAST(c.codigo_grupo AS VARCHAR(20))
         || ' ' || COALESCE(c.nome_grupo, '') AS LINHA
  FROM talmo_fin.dre_compra c
  LEFT JOIN talmo_mat.nota_entrada n ON n.sequencial_nota_entrada = c.sequencial_nota_entrada
  LEFT JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = n.codigo_fornecedor
 WHERE c.codigo_empresa = :codigo_empresa
   AND c.data_entrada BETWEEN :data_inicial AND :data_final
   AND (:por_grupo = 0 OR (c.codigo_familia = :codigo_familia AND c.codigo_grupo = :codigo_grupo))
 ORDER BY c.data_entrada, c.sequencial_nota_entrada
