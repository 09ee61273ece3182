/* Lucro Líquido = Lucro Bruto - Total das Despesas
   Transf Lucros e Prejuizos = Lucro Líquido
   Saldo Apurado no Período = Lucro Líquido - Transf Lucros e Prejuizos
   % sobre Vendas = Lucro liquido / Soma valor Vendas * 100 */
SELECT x.lucro_bruto AS LUCRO_BRUTO,
       x.lucro_liquido AS LUCRO_LIQUIDO,
       x.lucro_liquido AS TRANSF_LUCROS_PREJUIZOS,
       x.lucro_liquido - x.lucro_liquido AS SALDO_APURADO_PERIODO,
       CASE WHEN ROUND(COALESCE(x.valor_venda, 0), 6) <> 0
            THEN dividir(x.lucro_liquido, x.valor_venda) * 100
            ELSE 0
       END AS PERC_SOBRE_FATURAMENTO
  FROM (SELECT CAST(:lucro_bruto AS NUMERIC) AS lucro_bruto,
               COALESCE(CAST(:lucro_bruto AS NUMERIC), 0)
                 + COALESCE(CAST(:total_despesas AS NUMERIC), 0) AS lucro_liquido,
               CAST(:valor_Venda AS NUMERIC) AS valor_venda
          FROM talmo.dual) x
