/* Detalhe de VENDAS (Qr_Relatorio), sobre as tabelas: uma linha por titulo x item de nota */
SELECT t.data_emissao AS DATA,
       t.codigo_empresa AS CODIGO_EMPRESA,
       CASE WHEN ns.sequencial_nota_saida IS NULL THEN 'TITULO A RECEBER' ELSE 'NOTA FISCAL' END AS DOCUMENTO,
       CAST(CASE WHEN ns.sequencial_nota_saida IS NULL THEN t.sequencial_titulo_receber ELSE nfe.numero END
            AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       CASE WHEN ns.sequencial_nota_saida IS NULL THEN t.valor
            ELSE t.valor * dividir(inf.total_item, ns.valor_total) END AS VALOR,
       'VENDAS' AS RAMO,
       'Titulo ' || CAST(t.sequencial_titulo_receber AS VARCHAR(20))
         || ' de ' || CAST(t.valor AS VARCHAR(40))
         || COALESCE(', item ' || CAST(inf.id_item_nota AS VARCHAR(20)) || ' de ' || CAST(inf.total_item AS VARCHAR(40))
                     || ' da nota de ' || CAST(ns.valor_total AS VARCHAR(40)), '')
         || COALESCE(', grupo ' || CAST(g.codigo_familia AS VARCHAR(20)) || '.' || CAST(g.codigo_grupo AS VARCHAR(20))
                     || ' ' || g.nome, ', sem grupo') AS LINHA
  FROM talmo_fin.titulo_receber t
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
  LEFT JOIN talmo_nfe.nota_fiscal nfe ON nfe.id_nota_fiscal = ns.id_nota_fiscal
  LEFT JOIN talmo_nfe.item_nota inf ON inf.id_nota_fiscal = nfe.id_nota_fiscal
  LEFT JOIN talmo_mat.material m ON m.codigo_material = inf.codigo_material
  LEFT JOIN talmo_mat.grupo g ON g.codigo_familia = m.codigo_familia AND g.codigo_grupo = m.codigo_grupo
  LEFT JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND t.origem = 'F'
   AND t.data_emissao BETWEEN :data_inicial AND :data_final
   AND t.codigo_empresa = :codigo_empresa
   AND (:por_grupo = 0
        OR (COALESCE(g.codigo_familia, -1) = :codigo_familia AND COALESCE(g.codigo_grupo, -1) = :codigo_grupo))
 ORDER BY t.data_emissao, t.sequencial_titulo_receber
