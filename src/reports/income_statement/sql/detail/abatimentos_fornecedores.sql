/* Detalhe de ABATIMENTOS - FORNECEDORES (Qr_LucroBrutoAtualizado): uma linha por ocorrencia de abatimento x rateio
   da conta 57, arredondada por linha como o ramo a soma */
SELECT h.data AS DATA,
       t.codigo_empresa AS CODIGO_EMPRESA,
       'OCORRENCIA DE TITULO A PAGAR' AS DOCUMENTO,
       CAST(t.sequencial_titulo_pagar AS VARCHAR(20)) AS NUMERO,
       f.nome AS CONTRAPARTE,
       ROUND(to_number_strict(h.complemento) * dividir(ctp.valor, t.valor), 2) AS VALOR,
       'ABATIMENTOS - FORNECEDORES' AS RAMO,
       'Ocorrencia ' || CAST(h.id_historico_ocorrencia AS VARCHAR(20)) || ' do titulo '
         || CAST(t.sequencial_titulo_pagar AS VARCHAR(20)) || ', rateio ' || CAST(ctp.id_custo_titulo_pagar AS VARCHAR(20))
         || ', complemento ' || COALESCE(h.complemento, '') AS LINHA
  FROM talmo_fin.historico_ocorrencia h
  JOIN talmo_fin.ocorrencia_pagar o ON o.id_ocorrencia_pagar = h.id_ocorrencia_pagar
  JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = h.sequencial_titulo_pagar
  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
  JOIN talmo_fis.conta_contabil c ON c.conta = ctp.codigo_empenho
  JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = t.codigo_fornecedor
 WHERE ctp.codigo_empenho = 57
   AND t.origem <> 'A'
   AND t.codigo_empresa = :codigo_empresa
   AND o.id_ocorrencia_pagar = 5
   AND o.atualiza_titulo = 1
   AND o.campo_modificacao = 'A'
   AND o.tipo_modificacao = 'S'
   AND h.data BETWEEN :data_inicial AND :data_final
 ORDER BY h.data, h.id_historico_ocorrencia, ctp.id_custo_titulo_pagar
