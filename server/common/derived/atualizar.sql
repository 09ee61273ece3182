-- Brings the derived tables up to date with the keys noted since the last
-- time, then forgets them; the same text on both engines. Each table: the
-- keys of its rows that may have changed, reached from every source noted
-- (a null key, or a change of a small code table, takes all of them); their
-- rows away; their rows again from the tables, as the statement's branch
-- joined them. Every search starts from the notes (CROSS JOIN keeps SQLite
-- in that order), so that nothing noted costs nothing, and every join from
-- the keys (each key once), which PostgreSQL keeps as written past its
-- collapse limit.
CREATE TEMP TABLE IF NOT EXISTS dre_chave (chave bigint);

-- Sales, by receivable ------------------------------------------------------
DELETE FROM dre_chave;
INSERT INTO dre_chave (chave)
SELECT p.chave FROM talmo_fin.dre_pendente p
 WHERE p.fonte IN ('titulo_receber', 'relacionamento_titulo_receber') AND p.chave IS NOT NULL
UNION
SELECT rt.sequencial_titulo_receber
  FROM talmo_mat.dre_pendente p
 CROSS JOIN talmo_fin.relacionamento_titulo_receber rt
 WHERE p.fonte = 'nota_saida' AND rt.sequencial_nota_saida = p.chave
UNION
SELECT rt.sequencial_titulo_receber
  FROM talmo_nfe.dre_pendente p
 CROSS JOIN talmo_mat.nota_saida ns
 CROSS JOIN talmo_fin.relacionamento_titulo_receber rt
 WHERE p.fonte IN ('nota_fiscal', 'item_nota') AND ns.id_nota_fiscal = p.chave
   AND rt.sequencial_nota_saida = ns.sequencial_nota_saida
UNION
SELECT rt.sequencial_titulo_receber
  FROM talmo_mat.dre_pendente p
 CROSS JOIN talmo_nfe.item_nota inf
 CROSS JOIN talmo_mat.nota_saida ns
 CROSS JOIN talmo_fin.relacionamento_titulo_receber rt
 WHERE p.fonte = 'material' AND inf.codigo_material = p.chave AND ns.id_nota_fiscal = inf.id_nota_fiscal
   AND rt.sequencial_nota_saida = ns.sequencial_nota_saida
UNION
SELECT t.sequencial_titulo_receber
  FROM (SELECT 1 AS todos FROM talmo_mat.dre_pendente p WHERE p.fonte = 'grupo'
        UNION ALL
        SELECT 1 FROM talmo_fin.dre_pendente p WHERE p.fonte = 'dre_venda' LIMIT 1) m
 CROSS JOIN talmo_fin.titulo_receber t
UNION
SELECT v.sequencial_titulo_receber
  FROM (SELECT 1 AS todos FROM talmo_fin.dre_pendente p WHERE p.fonte = 'dre_venda' LIMIT 1) m
 CROSS JOIN talmo_fin.dre_venda v;
DELETE FROM talmo_fin.dre_venda WHERE sequencial_titulo_receber IN (SELECT chave FROM dre_chave);
INSERT INTO talmo_fin.dre_venda
      (codigo_empresa, data_emissao, sequencial_titulo_receber, sequencial_nota_saida, sequencial_relacionamento,
       id_item_nota, codigo_familia, codigo_grupo, nome_grupo, quantidade_volumes, quantidade, valor_venda)
SELECT t.codigo_empresa, t.data_emissao, t.sequencial_titulo_receber, rt.sequencial_nota_saida,
       rt.sequencial_relacionamento, inf.id_item_nota, g.codigo_familia, g.codigo_grupo, g.nome,
       inf.quantidade_volumes, inf.quantidade,
       CASE WHEN ns.sequencial_nota_saida IS NULL THEN t.valor
            ELSE t.valor * dividir(inf.total_item, ns.valor_total) END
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
DELETE FROM dre_chave;
INSERT INTO dre_chave (chave)
SELECT p.chave FROM talmo_mat.dre_pendente p
 WHERE p.fonte IN ('nota_entrada', 'item_entrada') AND p.chave IS NOT NULL
UNION
SELECT i.sequencial_nota_entrada
  FROM talmo_mat.dre_pendente p
 CROSS JOIN talmo_mat.item_entrada i
 WHERE p.fonte IN ('material', 'conversao_unidade') AND i.codigo_material = p.chave
UNION
SELECT p.chave FROM talmo_fin.dre_pendente p WHERE p.fonte = 'titulo_pagar' AND p.chave IS NOT NULL
UNION
SELECT t.sequencial_nota_entrada
  FROM talmo_fin.dre_pendente p
 CROSS JOIN talmo_fin.titulo_pagar t
 WHERE p.fonte = 'custo_titulo_pagar' AND t.sequencial_titulo_pagar = p.chave
UNION
SELECT n.sequencial_nota_entrada
  FROM (SELECT 1 AS todos FROM talmo_mat.dre_pendente p WHERE p.fonte IN ('grupo', 'familia', 'categoria_nota_entrada')
        UNION ALL
        SELECT 1 FROM talmo_fin.dre_pendente p WHERE p.fonte = 'dre_compra' LIMIT 1) m
 CROSS JOIN talmo_mat.nota_entrada n
UNION
SELECT c.sequencial_nota_entrada
  FROM (SELECT 1 AS todos FROM talmo_fin.dre_pendente p WHERE p.fonte = 'dre_compra' LIMIT 1) m
 CROSS JOIN talmo_fin.dre_compra c;
DELETE FROM talmo_fin.dre_compra WHERE sequencial_nota_entrada IN (SELECT chave FROM dre_chave);
INSERT INTO talmo_fin.dre_compra
      (codigo_empresa, data_entrada, sequencial_nota_entrada, sequencial_item_entrada, sequencial_titulo_pagar,
       id_custo_titulo_pagar, codigo_familia, codigo_grupo, nome_grupo, quantidade, peso, valor)
SELECT n.codigo_empresa, n.data_entrada, n.sequencial_nota_entrada, i.sequencial_item_entrada,
       t.sequencial_titulo_pagar, ctp.id_custo_titulo_pagar, f.codigo_familia, g.codigo_grupo, g.nome,
       i.quantidade,
       i.quantidade * COALESCE(cu.fator, 1),
       (COALESCE(i.valor_mercadoria, 0) + COALESCE(i.valor_ipi, 0) + COALESCE(i.valor_icms_st, 0)
        + COALESCE(i.valor_frete, 0) + COALESCE(i.despesas_acessorias, 0) - COALESCE(i.desconto_nota, 0))
       * dividir(t.valor, n.valor_total) * dividir(ctp.valor, t.valor)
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

-- Receipts through the bank, by receipt ---------------------------------------
DELETE FROM dre_chave;
INSERT INTO dre_chave (chave)
SELECT p.chave FROM talmo_fin.dre_pendente p
 WHERE p.fonte IN ('recebimento_titulo', 'credito_identificado') AND p.chave IS NOT NULL
UNION
SELECT r.id_recebimento_titulo
  FROM talmo_fin.dre_pendente p
 CROSS JOIN talmo_fin.recebimento_titulo r
 WHERE p.fonte IN ('titulo_receber', 'relacionamento_titulo_receber') AND r.sequencial_titulo_receber = p.chave
UNION
SELECT r.id_recebimento_titulo
  FROM talmo_fin.dre_pendente p
 CROSS JOIN talmo_fin.recebimento_titulo r
 WHERE p.fonte = 'movimento_bancario' AND r.sequencial_movimento_bancario = p.chave
UNION
SELECT r.id_recebimento_titulo
  FROM talmo_mat.dre_pendente p
 CROSS JOIN talmo_fin.relacionamento_titulo_receber rt
 CROSS JOIN talmo_fin.recebimento_titulo r
 WHERE p.fonte = 'nota_saida' AND rt.sequencial_nota_saida = p.chave
   AND r.sequencial_titulo_receber = rt.sequencial_titulo_receber
UNION
SELECT r.id_recebimento_titulo
  FROM talmo_fin.dre_pendente p
 CROSS JOIN talmo_fin.titulo_receber t
 CROSS JOIN talmo_fin.recebimento_titulo r
 WHERE p.fonte = 'cliente' AND t.codigo_cliente = p.chave
   AND r.sequencial_titulo_receber = t.sequencial_titulo_receber
UNION
SELECT r.id_recebimento_titulo
  FROM (SELECT 1 AS todos FROM talmo_fin.dre_pendente p
         WHERE p.fonte IN ('tipo_baixa', 'conta_corrente', 'especie_cobranca', 'especie_titulo', 'dre_recebimento')
        UNION ALL
        SELECT 1 FROM talmo_fis.dre_pendente p WHERE p.fonte = 'conta_contabil' LIMIT 1) m
 CROSS JOIN talmo_fin.recebimento_titulo r
UNION
SELECT d.id_recebimento_titulo
  FROM (SELECT 1 AS todos FROM talmo_fin.dre_pendente p WHERE p.fonte = 'dre_recebimento' LIMIT 1) m
 CROSS JOIN talmo_fin.dre_recebimento d;
DELETE FROM talmo_fin.dre_recebimento WHERE id_recebimento_titulo IN (SELECT chave FROM dre_chave);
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

DELETE FROM talmo_fin.dre_pendente;
DELETE FROM talmo_mat.dre_pendente;
DELETE FROM talmo_nfe.dre_pendente;
DELETE FROM talmo_fis.dre_pendente;
DELETE FROM dre_chave;
