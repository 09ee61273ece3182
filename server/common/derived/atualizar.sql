-- The derived tables, each described once: the statement that makes its rows
-- for the keys in dre_chave, over the tables as the statement's branch joins
-- them ("AND alias.column = k.chave" names the key). The refresh is made from
-- these: before each one, the keys its noted changes reach, found through the
-- same joins from the notes (server/src/derived.cpp), and their rows away.
-- The same text on both engines.
-- Derived rows keep the values as the tables hold them: every division and
-- conversion that can fail happens in the statements, on the rows a period
-- selects, so a bad row that no report reads fails nothing.
-- Every search starts from the notes (CROSS JOIN keeps SQLite in that order),
-- so that nothing noted costs nothing, and every join from the keys (each key
-- once), which PostgreSQL keeps as written past its collapse limit.
CREATE TEMP TABLE IF NOT EXISTS dre_chave (chave bigint);
-- Sales, by receivable ------------------------------------------------------
INSERT INTO talmo_fin.dre_venda
      (codigo_empresa, data_emissao, sequencial_titulo_receber, sequencial_nota_saida, sequencial_relacionamento,
       id_item_nota, codigo_familia, codigo_grupo, nome_grupo, quantidade_volumes, quantidade, com_nota, valor_titulo,
       total_item, valor_nota)
SELECT t.codigo_empresa, t.data_emissao, t.sequencial_titulo_receber, rt.sequencial_nota_saida,
       rt.sequencial_relacionamento, inf.id_item_nota, g.codigo_familia, g.codigo_grupo, g.nome,
       inf.quantidade_volumes, inf.quantidade, CASE WHEN ns.sequencial_nota_saida IS NULL THEN 0 ELSE 1 END,
       t.valor, inf.total_item, ns.valor_total
  FROM dre_chave k
  CROSS JOIN talmo_fin.titulo_receber t
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
  LEFT JOIN talmo_nfe.nota_fiscal nfe ON nfe.id_nota_fiscal = ns.id_nota_fiscal
  LEFT JOIN talmo_nfe.item_nota inf ON inf.id_nota_fiscal = nfe.id_nota_fiscal
  LEFT JOIN talmo_mat.material m ON m.codigo_material = inf.codigo_material
  LEFT JOIN talmo_mat.grupo g ON g.codigo_familia = m.codigo_familia AND g.codigo_grupo = m.codigo_grupo
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND t.origem = 'F'
   AND t.sequencial_titulo_receber = k.chave;
-- Purchases, by entry invoice -------------------------------------------------
INSERT INTO talmo_fin.dre_compra
      (codigo_empresa, data_entrada, sequencial_nota_entrada, sequencial_item_entrada, sequencial_titulo_pagar,
       id_custo_titulo_pagar, codigo_familia, codigo_grupo, nome_grupo, quantidade, peso, valor_itens, valor_titulo,
       valor_nota, valor_custo)
SELECT n.codigo_empresa, n.data_entrada, n.sequencial_nota_entrada, i.sequencial_item_entrada,
       t.sequencial_titulo_pagar, ctp.id_custo_titulo_pagar, f.codigo_familia, g.codigo_grupo, g.nome,
       i.quantidade,
       i.quantidade * COALESCE(cu.fator, 1),
       (COALESCE(i.valor_mercadoria, 0) + COALESCE(i.valor_ipi, 0) + COALESCE(i.valor_icms_st, 0)
        + COALESCE(i.valor_frete, 0) + COALESCE(i.despesas_acessorias, 0) - COALESCE(i.desconto_nota, 0)),
       t.valor, n.valor_total, ctp.valor
  FROM dre_chave k
  CROSS JOIN talmo_mat.nota_entrada n
  JOIN talmo_mat.categoria_nota_entrada c ON c.sequencial_categoria_entrada = n.sequencial_categoria_entrada
  JOIN talmo_mat.item_entrada i ON i.sequencial_nota_entrada = n.sequencial_nota_entrada
  LEFT JOIN talmo_mat.conversao_unidade cu
         ON cu.codigo_material = i.codigo_material AND cu.unidade = i.unidade_entrada
  JOIN talmo_mat.material m ON m.codigo_material = i.codigo_material
  JOIN talmo_mat.familia f ON f.codigo_familia = m.codigo_familia
  JOIN talmo_mat.grupo g ON g.codigo_grupo = m.codigo_grupo AND g.codigo_familia = f.codigo_familia
  JOIN talmo_fin.titulo_pagar t ON t.sequencial_nota_entrada = n.sequencial_nota_entrada
  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
 WHERE ctp.codigo_empenho = 57
   AND n.situacao = 'F'
   AND n.sequencial_nota_entrada = k.chave;
-- Entry items for the average cost, by entry invoice ---------------------------
INSERT INTO talmo_fin.dre_custo_entrada
      (codigo_empresa, codigo_material, sequencial_nota_entrada, sequencial_item_entrada, data_entrada, valor,
       quantidade_estoque)
SELECT n.codigo_empresa, i.codigo_material, n.sequencial_nota_entrada, i.sequencial_item_entrada, n.data_entrada,
       COALESCE(i.valor_mercadoria, 0) + COALESCE(i.valor_ipi, 0) + COALESCE(i.valor_icms_st, 0)
       + COALESCE(i.valor_frete, 0) + COALESCE(i.despesas_acessorias, 0) - COALESCE(i.desconto_nota, 0),
       i.quantidade * COALESCE(cu.fator, 1)
  FROM dre_chave k
  CROSS JOIN talmo_mat.nota_entrada n
  JOIN talmo_mat.item_entrada i ON i.sequencial_nota_entrada = n.sequencial_nota_entrada
  LEFT JOIN talmo_mat.conversao_unidade cu
         ON cu.codigo_material = i.codigo_material AND cu.unidade = i.unidade_entrada
 WHERE n.situacao = 'F'
   AND n.sequencial_nota_entrada = k.chave;
-- Receipts through the bank, by receipt ---------------------------------------
INSERT INTO talmo_fin.dre_recebimento
      (codigo_empresa, data, id_recebimento_titulo, sequencial_nota_saida, sequencial_relacionamento, descontos,
       acrescimos)
SELECT t.codigo_empresa, r.data, r.id_recebimento_titulo, rt.sequencial_nota_saida, rt.sequencial_relacionamento,
       r.desconto1 + r.desconto2, r.acrescimo1 + r.acrescimo2
  FROM dre_chave k
  CROSS JOIN talmo_fin.recebimento_titulo r
  CROSS JOIN talmo_fin.titulo_receber t
  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = r.codigo_tipo_baixa
  JOIN talmo_fin.movimento_bancario m ON m.sequencial_movimento_bancario = r.sequencial_movimento_bancario
  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
  JOIN talmo_fin.especie_titulo et ON et.sequencial_especie_titulo = t.sequencial_especie_titulo
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND t.sequencial_titulo_receber = r.sequencial_titulo_receber
   AND t.origem IN ('F', 'O', 'D', 'T')
   AND r.id_recebimento_titulo = k.chave
   AND NOT EXISTS (SELECT 1
                     FROM talmo_fin.credito_identificado cid
                    WHERE cid.id_recebimento_titulo = r.id_recebimento_titulo);
-- Expenses: bank movements, by movement --------------------------------------
INSERT INTO talmo_fin.dre_despesa_movimento
      (codigo_empresa, data, sequencial_conta_corrente, codigo_especie_movimento, codigo_historico, codigo_empenho,
       codigo_objeto_custo, origem, valor, sequencial_movimento_bancario,
       tipo, conta, conta_descricao, objeto_codigo, objeto_descricao)
SELECT cc.codigo_empresa, m.data, m.sequencial_conta_corrente, m.codigo_especie_movimento, m.codigo_historico,
       m.codigo_empenho, m.codigo_objeto_custo, m.origem, m.valor, m.sequencial_movimento_bancario,
       e.tipo, c.conta, c.descricao, o.codigo_objeto_custo, o.descricao
  FROM dre_chave k
  CROSS JOIN talmo_fin.movimento_bancario m
  JOIN talmo_fin.especie_movimento e ON e.codigo_especie_movimento = m.codigo_especie_movimento
  JOIN talmo_fin.historico_bancario h ON h.codigo_historico_bancario = m.codigo_historico
  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
  JOIN talmo_fis.conta_contabil c ON c.conta = COALESCE(m.codigo_empenho, h.codigo_empenho)
  LEFT JOIN talmo_ger.objeto_custo o ON o.codigo_objeto_custo = m.codigo_objeto_custo
 WHERE e.tipo IN ('C', 'D')
   AND h.transferencia = 0
   AND cc.sequencial_conta_corrente NOT IN (66, 76)
   AND m.origem NOT IN ('P', 'R')
   AND m.sequencial_movimento_bancario = k.chave;
-- Expenses paid, by bank movement ----------------------------------------------
INSERT INTO talmo_fin.dre_despesa_pagamento
      (codigo_empresa, data, sequencial_conta_corrente, codigo_especie_movimento, codigo_historico, codigo_empenho,
       codigo_objeto_custo, origem, valor, sequencial_movimento_bancario,
       sequencial_titulo_pagar, valor_liquido, id_pagamento_titulo, custo_empenho, custo_objeto, custo_valor,
       id_custo_titulo_pagar, conta, conta_descricao, objeto_codigo, objeto_descricao, valor_titulo)
SELECT cc.codigo_empresa, m.data, m.sequencial_conta_corrente, m.codigo_especie_movimento, m.codigo_historico,
       m.codigo_empenho, m.codigo_objeto_custo, m.origem, m.valor, m.sequencial_movimento_bancario,
       pg.sequencial_titulo_pagar, pg.valor_liquido, pg.id_pagamento_titulo, ctp.codigo_empenho,
       ctp.codigo_objeto_custo, ctp.valor, ctp.id_custo_titulo_pagar, c.conta, c.descricao, o.codigo_objeto_custo,
       o.descricao, t.valor
  FROM dre_chave k
  CROSS JOIN talmo_fin.movimento_bancario m
  JOIN talmo_fin.especie_movimento e ON e.codigo_especie_movimento = m.codigo_especie_movimento
  JOIN talmo_fin.historico_bancario h ON h.codigo_historico_bancario = m.codigo_historico
  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
  JOIN talmo_fin.pagamento_titulo pg ON pg.sequencial_movimento_bancario = m.sequencial_movimento_bancario
  JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = pg.sequencial_titulo_pagar
  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
  JOIN talmo_fis.conta_contabil c ON c.conta = ctp.codigo_empenho
  LEFT JOIN talmo_ger.objeto_custo o ON o.codigo_objeto_custo = ctp.codigo_objeto_custo
 WHERE ctp.codigo_empenho NOT IN (57, 49, 362, 1021, 1006, 1008, 1061, 128)
   AND t.origem <> 'A'
   AND m.sequencial_movimento_bancario = k.chave;
-- Undefined credits beyond their bank movement, by movement --------------------
INSERT INTO talmo_fin.dre_credito_diferenca
      (codigo_empresa, data, sequencial_conta_corrente, codigo_especie_movimento, codigo_historico, codigo_empenho,
       codigo_objeto_custo, origem, valor, sequencial_movimento_bancario,
       id_credito_indefinido, diferenca)
SELECT cc.codigo_empresa, m.data, m.sequencial_conta_corrente, m.codigo_especie_movimento, m.codigo_historico,
       m.codigo_empenho, m.codigo_objeto_custo, m.origem, m.valor, m.sequencial_movimento_bancario,
       ci.id_credito_indefinido, m.valor - ci.valor
  FROM dre_chave k
  CROSS JOIN talmo_fin.movimento_bancario m
  JOIN talmo_fin.especie_movimento e ON e.codigo_especie_movimento = m.codigo_especie_movimento
  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
  JOIN talmo_fin.historico_bancario h ON h.codigo_historico_bancario = m.codigo_historico
  JOIN talmo_fin.credito_indefinido ci ON ci.sequencial_movimento_bancario = m.sequencial_movimento_bancario
 WHERE ci.tipo IN ('A', 'I')
   AND m.sequencial_movimento_bancario = k.chave;
-- Payable settlements, by payment ---------------------------------------------
INSERT INTO talmo_fin.dre_liquidacao_pagar
      (codigo_empresa, data, sequencial_titulo_pagar, sequencial_movimento_bancario, codigo_tipo_baixa, desconto1,
       desconto2, acrescimo1, acrescimo2, id_pagamento_titulo, custo_objeto, custo_valor, id_custo_titulo_pagar,
       valor_titulo, acrescimos)
SELECT t.codigo_empresa, pg.data, pg.sequencial_titulo_pagar, pg.sequencial_movimento_bancario, pg.codigo_tipo_baixa,
       pg.desconto1, pg.desconto2, pg.acrescimo1, pg.acrescimo2, pg.id_pagamento_titulo, ctp.codigo_objeto_custo,
       ctp.valor, ctp.id_custo_titulo_pagar,
       t.valor, pg.acrescimo1 + pg.acrescimo2
  FROM dre_chave k
  CROSS JOIN talmo_fin.pagamento_titulo pg
  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = pg.codigo_tipo_baixa
  JOIN talmo_fin.movimento_bancario m ON m.sequencial_movimento_bancario = pg.sequencial_movimento_bancario
  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
  JOIN talmo_fin.titulo_pagar t ON t.sequencial_titulo_pagar = pg.sequencial_titulo_pagar
  JOIN talmo_fin.custo_titulo_pagar ctp ON ctp.sequencial_titulo_pagar = t.sequencial_titulo_pagar
  JOIN talmo_fis.conta_contabil c ON c.conta = ctp.codigo_empenho
  JOIN talmo_mat.fornecedor f ON f.codigo_fornecedor = t.codigo_fornecedor
 WHERE ctp.codigo_empenho = 57
   AND t.origem <> 'A'
   AND pg.id_pagamento_titulo = k.chave;
-- Receivable cancellations, by invoice settlement ------------------------------
INSERT INTO talmo_fin.dre_baixa_receber
      (codigo_empresa, data, sequencial_titulo_receber, codigo_tipo_baixa, valor_bruto, id_recebimento_fatura,
       sequencial_nota_saida, sequencial_relacionamento)
SELECT t.codigo_empresa, r.data, r.sequencial_titulo_receber, r.codigo_tipo_baixa, r.valor_bruto,
       r.id_recebimento_fatura, rt.sequencial_nota_saida, rt.sequencial_relacionamento
  FROM dre_chave k
  CROSS JOIN talmo_fin.recebimento_fatura r
  CROSS JOIN talmo_fin.titulo_receber t
  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = r.codigo_tipo_baixa
  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
  JOIN talmo_fin.especie_titulo et ON et.sequencial_especie_titulo = t.sequencial_especie_titulo
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND t.sequencial_titulo_receber = r.sequencial_titulo_receber
   AND t.origem IN ('F', 'O', 'D')
   AND tb.tipo <> 'V'
   AND r.id_recebimento_fatura = k.chave;
-- Rebates, by collection instruction --------------------------------------------
INSERT INTO talmo_fin.dre_abatimento
      (codigo_empresa, data, sequencial_titulo_receber, codigo_instrucao_cobranca, complemento, id_instrucao_titulo,
       sequencial_nota_saida, sequencial_relacionamento)
SELECT t.codigo_empresa, i.data, i.sequencial_titulo_receber, i.codigo_instrucao_cobranca, i.complemento,
       i.id_instrucao_titulo, rt.sequencial_nota_saida, rt.sequencial_relacionamento
  FROM dre_chave k
  CROSS JOIN talmo_fin.instrucao_titulo i
  CROSS JOIN talmo_fin.titulo_receber t
  JOIN talmo_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca
  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND t.sequencial_titulo_receber = i.sequencial_titulo_receber
   AND t.origem IN ('F', 'O', 'D')
   AND ic.campo_modificacao = 'A'
   AND ic.tipo_modificacao = 'A'
   AND ic.codigo_instrucao_cobranca <> 12
   AND i.id_instrucao_titulo = k.chave;
-- Receipts paid by advances and undefined credits, by identified credit ---------
INSERT INTO talmo_fin.dre_adiantamento
      (codigo_empresa, id_credito_identificado, sequencial_nota_saida, sequencial_relacionamento, data, acrescimos,
       descontos)
SELECT t.codigo_empresa, cid.id_credito_identificado, rt.sequencial_nota_saida, rt.sequencial_relacionamento, r.data,
       r.acrescimo1 + r.acrescimo2, r.desconto1 + r.desconto2
  FROM dre_chave k
  CROSS JOIN talmo_fin.credito_identificado cid
  CROSS JOIN talmo_fin.recebimento_titulo r
  CROSS JOIN talmo_fin.titulo_receber t
  JOIN talmo_fin.tipo_baixa tb ON tb.codigo_tipo_baixa = r.codigo_tipo_baixa
  JOIN talmo_fin.credito_indefinido ci ON ci.id_credito_indefinido = cid.id_credito_indefinido
  JOIN talmo_fin.movimento_bancario m ON m.sequencial_movimento_bancario = ci.sequencial_movimento_bancario
  JOIN talmo_fin.conta_corrente cc ON cc.sequencial_conta_corrente = m.sequencial_conta_corrente
  JOIN talmo_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  JOIN talmo_fin.especie_cobranca es ON es.id_especie_cobranca = t.id_especie_cobranca
  JOIN talmo_fis.conta_contabil e ON e.conta = t.codigo_empenho
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND r.id_recebimento_titulo = cid.id_recebimento_titulo
   AND t.sequencial_titulo_receber = r.sequencial_titulo_receber
   AND t.origem IN ('F', 'O', 'D')
   AND cid.id_credito_identificado = k.chave;

-- With a WHERE clause: SQLite empties a table without one by rewriting its
-- root page, which would make every schema file part of the commit even
-- when it had no notes (and a commit over several files waits on readers of
-- each).
DELETE FROM talmo_fin.dre_pendente WHERE fonte IS NOT NULL;
DELETE FROM talmo_mat.dre_pendente WHERE fonte IS NOT NULL;
DELETE FROM talmo_nfe.dre_pendente WHERE fonte IS NOT NULL;
DELETE FROM talmo_fis.dre_pendente WHERE fonte IS NOT NULL;
DELETE FROM talmo_ger.dre_pendente WHERE fonte IS NOT NULL;
DELETE FROM dre_chave;

