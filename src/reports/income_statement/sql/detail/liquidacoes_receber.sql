/* Detalhe de LIQUIDACOES - RECEBER (Qr_LucroBrutoAtualizado): uma linha por recebimento pelo banco;
   parcela 1: os descontos concedidos, 2 os juros cobrados (acrescimos); linhas de valor zero ficam de fora */
SELECT x.data AS DATA,
       x.codigo_empresa AS CODIGO_EMPRESA,
       'RECEBIMENTO DE TITULO' AS DOCUMENTO,
       CAST(rt.sequencial_titulo_receber AS VARCHAR(20)) AS NUMERO,
       c.nome AS CONTRAPARTE,
       x.valor AS VALOR,
       'LIQUIDACOES - RECEBER' AS RAMO,
       'Recebimento ' || CAST(x.id_recebimento_titulo AS VARCHAR(20)) || ' do titulo '
         || COALESCE(CAST(rt.sequencial_titulo_receber AS VARCHAR(20)), '') || ', conta corrente '
         || COALESCE(cc.descricao, '')
         || COALESCE(', nota de saida ' || CAST(x.sequencial_nota_saida AS VARCHAR(20)), '') AS LINHA
  FROM (SELECT r.data, r.codigo_empresa, r.id_recebimento_titulo, r.sequencial_nota_saida,
               CASE WHEN :parcela = 1 THEN r.descontos ELSE r.acrescimos END AS valor
          FROM talmo_fin.dre_recebimento r
         WHERE r.codigo_empresa = :codigo_empresa
           AND r.data BETWEEN :data_inicial AND :data_final) x
  LEFT JOIN talmo_fin.recebimento_titulo rt ON rt.id_recebimento_titulo = x.id_recebimento_titulo
  LEFT JOIN talmo_fin.titulo_receber t ON t.sequencial_titulo_receber = rt.sequencial_titulo_receber
  LEFT JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  LEFT JOIN talmo_fin.movimento_bancario m ON m.sequencial_movimento_bancario = rt.sequencial_movimento_bancario
  LEFT JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
 WHERE x.valor <> 0
 ORDER BY x.data, x.id_recebimento_titulo
