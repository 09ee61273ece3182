/* Detalhe de COMPRAS (Qr_Relatorio), sobre as tabelas */
SELECT n.data_entrada AS DATA,
       n.codigo_empresa AS CODIGO_EMPRESA,
       'NOTA DE ENTRADA' AS DOCUMENTO,
       CAST(n.sequencial_nota_entrada AS VARCHAR(20)) AS NUMERO,
       fo.nome AS CONTRAPARTE,
       (COALESCE(i.valor_mercadoria, 0) + COALESCE(i.valor_ipi, 0) + COALESCE(i.valor_icms_st, 0)
        + COALESCE(i.valor_frete, 0) + COALESCE(i.despesas_acessorias, 0) - COALESCE(i.desconto_nota, 0))
       * dividir(t.valor, n.valor_total) * dividir(ctp.valor, t.valor) AS VALOR,
       'COMPRAS' AS RAMO,
       'Item ' || CAST(i.sequencial_item_entrada AS VARCHAR(20)) || ' de '
         || CAST((COALESCE(i.valor_mercadoria, 0) + COALESCE(i.valor_ipi, 0) + COALESCE(i.valor_icms_st, 0)
                  + COALESCE(i.valor_frete, 0) + COALESCE(i.despesas_acessorias, 0) - COALESCE(i.desconto_nota, 0))
                 AS VARCHAR(40))
         || ' da nota de ' || CAST(n.valor_total AS VARCHAR(40))
         || ', titulo a pagar ' || CAST(t.sequencial_titulo_pagar AS VARCHAR(20)) || ' de ' || CAST(t.valor AS VARCHAR(40))
         || ', rateio ' || CAST(ctp.id_custo_titulo_pagar AS VARCHAR(20)) || ' de ' || CAST(ctp.valor AS VARCHAR(40))
         || ', grupo ' || CAST(f.codigo_familia AS VARCHAR(20)) || '.' || CAST(g.codigo_grupo AS VARCHAR(20))
         || ' ' || COALESCE(g.nome, '') AS LINHA
  FROM talmo_mat.nota_entrada n
  JOIN talmo_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = n.sequencial_categoria_entrada
  JOIN talmo_mat.item_entrada i ON i.sequencial_nota_entrada = n.sequencial_nota_entrada
  JOIN talmo_mat.material m ON m.codigo_material = i.codigo_material
  JOIN talmo_mat.familia f ON f.codigo_familia = m.codigo_familia
  JOIN talmo_mat.grupo g ON g.codigo_grupo = m.codigo_grupo AND g.codigo_familia = f.codigo_familia
  JOIN talmo_fin.titulo_pagar t ON t.sequencial_nota_entrada = n.sequencial_nota_entrada
  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
  LEFT JOIN talmo_mat.fornecedor fo ON fo.codigo_fornecedor = n.codigo_fornecedor
 WHERE ctp.codigo_empenho = 57
   AND n.situacao = 'F'
   AND n.data_entrada BETWEEN :data_inicial AND :data_final
   AND n.codigo_empresa = :codigo_empresa
   AND (:por_grupo = 0 OR (f.codigo_familia = :codigo_familia AND g.codigo_grupo = :codigo_grupo))
 ORDER BY n.data_entrada, n.sequencial_nota_entrada
