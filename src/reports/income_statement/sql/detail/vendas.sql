/* Detalhe de VENDAS (Qr_Relatorio): uma linha por titulo x item de nota, o valor como o ramo o soma.
   Cliente e numero da nota em subconsultas por linha: as linhas saem na ordem do indice de data,
   as primeiras logo, sem esperar pela ordenacao de todas */
SELECT v.data_emissao AS DATA,
       v.codigo_empresa AS CODIGO_EMPRESA,
       CASE WHEN v.com_nota = 0 THEN 'TITULO A RECEBER' ELSE 'NOTA FISCAL' END AS DOCUMENTO,
       CASE WHEN v.com_nota = 0 THEN CAST(v.sequencial_titulo_receber AS VARCHAR(20))
            ELSE (SELECT CAST(nf.numero AS VARCHAR(20))
                    FROM talmo_mat.nota_saida ns
                    JOIN talmo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = ns.id_nota_fiscal
                   WHERE ns.sequencial_nota_saida = v.sequencial_nota_saida) END AS NUMERO,
       (SELECT c.nome
          FROM talmo_fin.titulo_receber t
          JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
         WHERE t.sequencial_titulo_receber = v.sequencial_titulo_receber) AS CONTRAPARTE,
       CASE WHEN v.com_nota = 0 THEN v.valor_titulo ELSE v.valor_titulo * dividir(v.total_item, v.valor_nota) END AS VALOR,
       'VENDAS' AS RAMO,
       'Titulo ' || CAST(v.sequencial_titulo_receber AS VARCHAR(20))
         || ' de ' || CAST(v.valor_titulo AS VARCHAR(40))
         || COALESCE(', item ' || CAST(v.id_item_nota AS VARCHAR(20)) || ' de ' || CAST(v.total_item AS VARCHAR(40))
                     || ' da nota de ' || CAST(v.valor_nota AS VARCHAR(40)), '')
         || COALESCE(', grupo ' || CAST(v.codigo_familia AS VARCHAR(20)) || '.' || CAST(v.codigo_grupo AS VARCHAR(20))
                     || ' ' || v.nome_grupo, ', sem grupo') AS LINHA
  FROM talmo_fin.dre_venda v
 WHERE v.codigo_empresa = :codigo_empresa
   AND v.data_emissao BETWEEN :data_inicial AND :data_final
   AND (:por_grupo = 0
        OR (COALESCE(v.codigo_familia, -1) = :codigo_familia AND COALESCE(v.codigo_grupo, -1) = :codigo_grupo))
 ORDER BY v.data_emissao, v.sequencial_titulo_receber
