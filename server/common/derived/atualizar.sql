-- Brings the derived tables up to date with the keys noted since the last
-- time, then forgets them; the same text on both engines. Each table: the
-- keys of its rows that may have changed, reached from every source noted
-- (a null key, or a change of a small code table, takes all of them); their
-- rows away; their rows again from the tables, as the statement's branch
-- joined them.
CREATE TEMP TABLE IF NOT EXISTS dre_chave (chave bigint);

-- Sales, by receivable ------------------------------------------------------
DELETE FROM dre_chave;
INSERT INTO dre_chave (chave)
SELECT p.chave FROM talmo_fin.dre_pendente p
 WHERE p.fonte IN ('titulo_receber', 'relacionamento_titulo_receber') AND p.chave IS NOT NULL
UNION
SELECT rt.sequencial_titulo_receber FROM talmo_fin.relacionamento_titulo_receber rt
 WHERE rt.sequencial_nota_saida IN (SELECT p.chave FROM talmo_mat.dre_pendente p WHERE p.fonte = 'nota_saida')
UNION
SELECT rt.sequencial_titulo_receber
  FROM talmo_mat.nota_saida ns
  JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_nota_saida = ns.sequencial_nota_saida
 WHERE ns.id_nota_fiscal IN (SELECT p.chave FROM talmo_nfe.dre_pendente p WHERE p.fonte IN ('nota_fiscal', 'item_nota'))
UNION
SELECT rt.sequencial_titulo_receber
  FROM talmo_nfe.item_nota inf
  JOIN talmo_mat.nota_saida ns ON ns.id_nota_fiscal = inf.id_nota_fiscal
  JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_nota_saida = ns.sequencial_nota_saida
 WHERE inf.codigo_material IN (SELECT p.chave FROM talmo_mat.dre_pendente p WHERE p.fonte = 'material')
UNION
SELECT t.sequencial_titulo_receber FROM talmo_fin.titulo_receber t
 WHERE EXISTS (SELECT 1 FROM talmo_mat.dre_pendente p WHERE p.fonte = 'grupo')
    OR EXISTS (SELECT 1 FROM talmo_fin.dre_pendente p WHERE p.fonte = 'dre_venda');
DELETE FROM talmo_fin.dre_venda WHERE sequencial_titulo_receber IN (SELECT chave FROM dre_chave);
DELETE FROM talmo_fin.dre_venda
 WHERE EXISTS (SELECT 1 FROM talmo_fin.dre_pendente p WHERE p.fonte = 'dre_venda');
INSERT INTO talmo_fin.dre_venda
      (codigo_empresa, data_emissao, sequencial_titulo_receber, sequencial_nota_saida, sequencial_relacionamento,
       id_item_nota, codigo_familia, codigo_grupo, nome_grupo, quantidade_volumes, quantidade, valor_venda)
SELECT t.codigo_empresa, t.data_emissao, t.sequencial_titulo_receber, rt.sequencial_nota_saida,
       rt.sequencial_relacionamento, inf.id_item_nota, g.codigo_familia, g.codigo_grupo, g.nome,
       inf.quantidade_volumes, inf.quantidade,
       CASE WHEN ns.sequencial_nota_saida IS NULL THEN t.valor
            ELSE t.valor * dividir(inf.total_item, ns.valor_total) END
  FROM talmo_fin.titulo_receber t
  LEFT JOIN talmo_fin.relacionamento_titulo_receber rt ON rt.sequencial_titulo_receber = t.sequencial_titulo_receber
  LEFT JOIN talmo_mat.nota_saida ns ON ns.sequencial_nota_saida = rt.sequencial_nota_saida
  LEFT JOIN talmo_nfe.nota_fiscal nfe ON nfe.id_nota_fiscal = ns.id_nota_fiscal
  LEFT JOIN talmo_nfe.item_nota inf ON inf.id_nota_fiscal = nfe.id_nota_fiscal
  LEFT JOIN talmo_mat.material m ON m.codigo_material = inf.codigo_material
  LEFT JOIN talmo_mat.grupo g ON g.codigo_familia = m.codigo_familia AND g.codigo_grupo = m.codigo_grupo
 WHERE (ns.situacao = 'I' OR ns.situacao IS NULL)
   AND t.origem = 'F'
   AND t.sequencial_titulo_receber IN (SELECT chave FROM dre_chave);

-- Purchases, by entry invoice -------------------------------------------------
DELETE FROM dre_chave;
INSERT INTO dre_chave (chave)
SELECT p.chave FROM talmo_mat.dre_pendente p
 WHERE p.fonte IN ('nota_entrada', 'item_entrada') AND p.chave IS NOT NULL
UNION
SELECT i.sequencial_nota_entrada FROM talmo_mat.item_entrada i
 WHERE i.codigo_material IN (SELECT p.chave FROM talmo_mat.dre_pendente p
                              WHERE p.fonte IN ('material', 'conversao_unidade'))
UNION
SELECT p.chave FROM talmo_fin.dre_pendente p WHERE p.fonte = 'titulo_pagar' AND p.chave IS NOT NULL
UNION
SELECT t.sequencial_nota_entrada FROM talmo_fin.titulo_pagar t
 WHERE t.sequencial_titulo_pagar IN (SELECT p.chave FROM talmo_fin.dre_pendente p WHERE p.fonte = 'custo_titulo_pagar')
UNION
SELECT n.sequencial_nota_entrada FROM talmo_mat.nota_entrada n
 WHERE EXISTS (SELECT 1 FROM talmo_mat.dre_pendente p WHERE p.fonte IN ('grupo', 'familia', 'categoria_nota_entrada'))
    OR EXISTS (SELECT 1 FROM talmo_fin.dre_pendente p WHERE p.fonte = 'dre_compra');
DELETE FROM talmo_fin.dre_compra WHERE sequencial_nota_entrada IN (SELECT chave FROM dre_chave);
DELETE FROM talmo_fin.dre_compra
 WHERE EXISTS (SELECT 1 FROM talmo_fin.dre_pendente p WHERE p.fonte = 'dre_compra');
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
  FROM talmo_mat.nota_entrada n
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
   AND n.sequencial_nota_entrada IN (SELECT chave FROM dre_chave);

-- Receipts through the bank, by receipt ---------------------------------------
DELETE FROM dre_chave;
INSERT INTO dre_chave (chave)
SELECT p.chave FROM talmo_fin.dre_pendente p
 WHERE p.fonte IN ('recebimento_titulo', 'credito_identificado') AND p.chave IS NOT NULL
UNION
SELECT r.id_recebimento_titulo FROM talmo_fin.recebimento_titulo r
 WHERE r.sequencial_titulo_receber IN (SELECT p.chave FROM talmo_fin.dre_pendente p
                                        WHERE p.fonte IN ('titulo_receber', 'relacionamento_titulo_receber'))
UNION
SELECT r.id_recebimento_titulo FROM talmo_fin.recebimento_titulo r
 WHERE r.sequencial_movimento_bancario IN (SELECT p.chave FROM talmo_fin.dre_pendente p
                                            WHERE p.fonte = 'movimento_bancario')
UNION
SELECT r.id_recebimento_titulo
  FROM talmo_fin.relacionamento_titulo_receber rt
  JOIN talmo_fin.recebimento_titulo r ON r.sequencial_titulo_receber = rt.sequencial_titulo_receber
 WHERE rt.sequencial_nota_saida IN (SELECT p.chave FROM talmo_mat.dre_pendente p WHERE p.fonte = 'nota_saida')
UNION
SELECT r.id_recebimento_titulo
  FROM talmo_fin.titulo_receber t
  JOIN talmo_fin.recebimento_titulo r ON r.sequencial_titulo_receber = t.sequencial_titulo_receber
 WHERE t.codigo_cliente IN (SELECT p.chave FROM talmo_fin.dre_pendente p WHERE p.fonte = 'cliente')
UNION
SELECT r.id_recebimento_titulo FROM talmo_fin.recebimento_titulo r
 WHERE EXISTS (SELECT 1 FROM talmo_fin.dre_pendente p
                WHERE p.fonte IN ('tipo_baixa', 'conta_corrente', 'especie_cobranca', 'especie_titulo', 'dre_recebimento'))
    OR EXISTS (SELECT 1 FROM talmo_fis.dre_pendente p WHERE p.fonte = 'conta_contabil');
DELETE FROM talmo_fin.dre_recebimento WHERE id_recebimento_titulo IN (SELECT chave FROM dre_chave);
DELETE FROM talmo_fin.dre_recebimento
 WHERE EXISTS (SELECT 1 FROM talmo_fin.dre_pendente p WHERE p.fonte = 'dre_recebimento');
INSERT INTO talmo_fin.dre_recebimento
      (codigo_empresa, data, id_recebimento_titulo, sequencial_nota_saida, sequencial_relacionamento, descontos,
       acrescimos)
SELECT t.codigo_empresa, r.data, r.id_recebimento_titulo, rt.sequencial_nota_saida, rt.sequencial_relacionamento,
       r.desconto1 + r.desconto2, r.acrescimo1 + r.acrescimo2
  FROM talmo_fin.recebimento_titulo r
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
   AND r.id_recebimento_titulo IN (SELECT chave FROM dre_chave)
   AND NOT EXISTS (SELECT 1
                     FROM talmo_fin.credito_identificado cid
                    WHERE cid.id_recebimento_titulo = r.id_recebimento_titulo);

DELETE FROM talmo_fin.dre_pendente;
DELETE FROM talmo_mat.dre_pendente;
DELETE FROM talmo_nfe.dre_pendente;
DELETE FROM talmo_fis.dre_pendente;
DELETE FROM dre_chave;
