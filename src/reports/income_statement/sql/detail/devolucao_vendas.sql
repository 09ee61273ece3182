/* Detalhe de DEVOLUCAO VENDAS (Qr_LucroBrutoAtualizado): uma linha por boletim de devolucao com sua nota de entrada */
SELECT ne.data_entrada AS DATA,
       ne.codigo_empresa AS CODIGO_EMPRESA,
       'NOTA DE ENTRADA' AS DOCUMENTO,
       CAST(ne.sequencial_nota_entrada AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       ne.valor_total AS VALOR,
       'DEVOLUCAO VENDAS' AS RAMO,
       'Boletim de devolucao ' || CAST(b.sequencial_boletim AS VARCHAR(20)) || ', nota de entrada '
         || CAST(ne.sequencial_nota_entrada AS VARCHAR(20)) || ', cliente ' || CAST(c.codigo_cliente AS VARCHAR(20)) AS LINHA
  FROM talmo_ven.boletim_ocorrencia_dev b
  JOIN talmo_fin.cliente c ON c.codigo_cliente = b.codigo_cliente
  JOIN talmo_mat.nota_entrada ne ON ne.sequencial_nota_entrada = b.sequencial_nota_entrada
 WHERE ne.data_entrada BETWEEN :data_inicial AND :data_final
   AND ne.codigo_empresa = :codigo_empresa
 ORDER BY ne.data_entrada, ne.sequencial_nota_entrada, b.sequencial_boletim
