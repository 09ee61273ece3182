-- Derived data of the report: the rows of its widest joins, one table per
-- branch, with the values the branch adds up. Triggers on the tables they come
-- from (made by the installer) note the keys of every row changed, in a table
-- of pending keys in the same file, whoever writes: a trigger here cannot
-- reach another file. A report brings the derived rows of those keys up to
-- date before it reads (atualizar_derivados()); a key noted as null means
-- "all rows".
-- Columns have the types of the columns they copy, so values keep their type
-- and the sums come out as they did from the tables.

CREATE TABLE IF NOT EXISTS talmo_fin.dre_pendente (id INTEGER PRIMARY KEY, fonte TEXT NOT NULL, chave INTEGER);
CREATE TABLE IF NOT EXISTS talmo_mat.dre_pendente (id INTEGER PRIMARY KEY, fonte TEXT NOT NULL, chave INTEGER);
CREATE TABLE IF NOT EXISTS talmo_nfe.dre_pendente (id INTEGER PRIMARY KEY, fonte TEXT NOT NULL, chave INTEGER);
CREATE TABLE IF NOT EXISTS talmo_fis.dre_pendente (id INTEGER PRIMARY KEY, fonte TEXT NOT NULL, chave INTEGER);
CREATE TABLE IF NOT EXISTS talmo_ger.dre_pendente (id INTEGER PRIMARY KEY, fonte TEXT NOT NULL, chave INTEGER);

-- No index on the notes: every written row adds a note, and a second B-tree
-- per note was most of what the triggers cost a writer here; the refresh
-- reads the few notes a day leaves by scanning them.
DROP INDEX IF EXISTS talmo_fin.dre_pendente_fonte_ix;
DROP INDEX IF EXISTS talmo_mat.dre_pendente_fonte_ix;
DROP INDEX IF EXISTS talmo_nfe.dre_pendente_fonte_ix;
DROP INDEX IF EXISTS talmo_fis.dre_pendente_fonte_ix;
DROP INDEX IF EXISTS talmo_ger.dre_pendente_fonte_ix;

-- Sales: receivable x note x invoice item x material group.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_venda (
    codigo_empresa              INTEGER,
    data_emissao                TEXT,
    sequencial_titulo_receber   INTEGER,
    sequencial_nota_saida       INTEGER,
    sequencial_relacionamento   INTEGER,
    id_item_nota                INTEGER,
    codigo_familia              INTEGER,
    codigo_grupo                INTEGER,
    nome_grupo                  TEXT,
    quantidade_volumes          REAL,
    quantidade                  REAL,
    com_nota                    INTEGER,
    valor_titulo                REAL,
    total_item                  REAL,
    valor_nota                  REAL
);
-- By group and then in the order the joins met the rows, so that a period is
-- summed per group without a sort, in the order of the join it replaces.
CREATE INDEX IF NOT EXISTS talmo_fin.dre_venda_grupo_ix ON dre_venda
    (codigo_empresa, codigo_familia, codigo_grupo, nome_grupo, data_emissao, sequencial_titulo_receber,
     sequencial_nota_saida, sequencial_relacionamento, id_item_nota, quantidade_volumes, quantidade, com_nota,
     valor_titulo, total_item, valor_nota);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_venda_titulo_ix ON dre_venda (sequencial_titulo_receber);
-- By date, as the documents of a figure are listed: the first ones show
-- without sorting a year of sales first.
CREATE INDEX IF NOT EXISTS talmo_fin.dre_venda_data_ix ON dre_venda (codigo_empresa, data_emissao, sequencial_titulo_receber);

-- Purchases: entry invoice x item x payable x cost line of account 57.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_compra (
    codigo_empresa              INTEGER,
    data_entrada                TEXT,
    sequencial_nota_entrada     INTEGER,
    sequencial_item_entrada     INTEGER,
    sequencial_titulo_pagar     INTEGER,
    id_custo_titulo_pagar       INTEGER,
    codigo_familia              INTEGER,
    codigo_grupo                INTEGER,
    nome_grupo                  TEXT,
    quantidade                  REAL,
    peso                        REAL,
    valor_itens                 REAL,
    valor_titulo                REAL,
    valor_nota                  REAL,
    valor_custo                 REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_compra_grupo_ix ON dre_compra
    (codigo_empresa, codigo_familia, codigo_grupo, nome_grupo, data_entrada, sequencial_nota_entrada,
     sequencial_item_entrada, sequencial_titulo_pagar, id_custo_titulo_pagar, quantidade, peso, valor_itens,
     valor_titulo, valor_nota, valor_custo);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_compra_nota_ix ON dre_compra (sequencial_nota_entrada);

-- Average costs: the entry items of finished invoices, with the invoice's
-- company and date, their value and their quantity in the stock unit; by
-- company and material in the order of the invoice, as the average cost adds
-- them.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_custo_entrada (
    codigo_empresa              INTEGER,
    codigo_material             INTEGER,
    sequencial_nota_entrada     INTEGER,
    sequencial_item_entrada     INTEGER,
    data_entrada                TEXT,
    valor                       REAL,
    quantidade_estoque          REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_custo_entrada_material_ix ON dre_custo_entrada
    (codigo_empresa, codigo_material, sequencial_nota_entrada, sequencial_item_entrada, data_entrada, valor,
     quantidade_estoque);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_custo_entrada_nota_ix ON dre_custo_entrada (sequencial_nota_entrada);

-- Receipts of receivables settled through the bank, without identified credit.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_recebimento (
    codigo_empresa              INTEGER,
    data                        TEXT,
    id_recebimento_titulo       INTEGER,
    sequencial_nota_saida       INTEGER,
    sequencial_relacionamento   INTEGER,
    descontos                   REAL,
    acrescimos                  REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_recebimento_data_ix ON dre_recebimento
    (codigo_empresa, data, id_recebimento_titulo, sequencial_nota_saida, sequencial_relacionamento, descontos,
     acrescimos);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_recebimento_id_ix ON dre_recebimento (id_recebimento_titulo);

-- Expenses: bank movements of the ledger (kind, history and account joined,
-- transfers and settlements left out), with their account and cost object.
-- Read in the order of the movements' date index, as the join read them.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_despesa_movimento (
    codigo_empresa                 INTEGER,
    data                           TEXT,
    sequencial_conta_corrente      INTEGER,
    codigo_especie_movimento       INTEGER,
    codigo_historico               INTEGER,
    codigo_empenho                 INTEGER,
    codigo_objeto_custo            INTEGER,
    origem                         TEXT,
    valor                          REAL,
    sequencial_movimento_bancario  INTEGER,
    tipo                           TEXT,
    conta                          INTEGER,
    conta_descricao                TEXT,
    objeto_codigo                  INTEGER,
    objeto_descricao               TEXT
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_despesa_movimento_data_ix ON dre_despesa_movimento
    (data, sequencial_conta_corrente, codigo_especie_movimento, codigo_historico, codigo_empenho, codigo_objeto_custo,
     origem, valor, sequencial_movimento_bancario, codigo_empresa, tipo, conta, conta_descricao, objeto_codigo,
     objeto_descricao);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_despesa_movimento_id_ix ON dre_despesa_movimento
    (sequencial_movimento_bancario);

-- Expenses paid: bank movement x payment x payable x cost line of an expense
-- account, with the share of the payment.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_despesa_pagamento (
    codigo_empresa                 INTEGER,
    data                           TEXT,
    sequencial_conta_corrente      INTEGER,
    codigo_especie_movimento       INTEGER,
    codigo_historico               INTEGER,
    codigo_empenho                 INTEGER,
    codigo_objeto_custo            INTEGER,
    origem                         TEXT,
    valor                          REAL,
    sequencial_movimento_bancario  INTEGER,
    sequencial_titulo_pagar        INTEGER,
    valor_liquido                  REAL,
    id_pagamento_titulo            INTEGER,
    custo_empenho                  INTEGER,
    custo_objeto                   INTEGER,
    custo_valor                    REAL,
    id_custo_titulo_pagar          INTEGER,
    conta                          INTEGER,
    conta_descricao                TEXT,
    objeto_codigo                  INTEGER,
    objeto_descricao               TEXT,
    valor_titulo                   REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_despesa_pagamento_data_ix ON dre_despesa_pagamento
    (data, sequencial_conta_corrente, codigo_especie_movimento, codigo_historico, codigo_empenho, codigo_objeto_custo,
     origem, valor, sequencial_movimento_bancario, sequencial_titulo_pagar, valor_liquido, id_pagamento_titulo,
     custo_empenho, custo_objeto, custo_valor, id_custo_titulo_pagar, codigo_empresa, conta, conta_descricao,
     objeto_codigo, objeto_descricao, valor_titulo);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_despesa_pagamento_id_ix ON dre_despesa_pagamento
    (sequencial_movimento_bancario);

-- Undefined credits and advances: what the bank movement holds beyond the credit.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_credito_diferenca (
    codigo_empresa                 INTEGER,
    data                           TEXT,
    sequencial_conta_corrente      INTEGER,
    codigo_especie_movimento       INTEGER,
    codigo_historico               INTEGER,
    codigo_empenho                 INTEGER,
    codigo_objeto_custo            INTEGER,
    origem                         TEXT,
    valor                          REAL,
    sequencial_movimento_bancario  INTEGER,
    id_credito_indefinido          INTEGER,
    diferenca                      REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_credito_diferenca_data_ix ON dre_credito_diferenca
    (codigo_empresa, data, sequencial_conta_corrente, codigo_especie_movimento, codigo_historico, codigo_empenho,
     codigo_objeto_custo, origem, valor, sequencial_movimento_bancario, id_credito_indefinido, diferenca);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_credito_diferenca_id_ix ON dre_credito_diferenca
    (sequencial_movimento_bancario);

-- Payable settlements through the bank: discounts (in the share of account 57)
-- and interest.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_liquidacao_pagar (
    codigo_empresa                 INTEGER,
    data                           TEXT,
    sequencial_titulo_pagar        INTEGER,
    sequencial_movimento_bancario  INTEGER,
    codigo_tipo_baixa              INTEGER,
    desconto1                      REAL,
    desconto2                      REAL,
    acrescimo1                     REAL,
    acrescimo2                     REAL,
    id_pagamento_titulo            INTEGER,
    custo_objeto                   INTEGER,
    custo_valor                    REAL,
    id_custo_titulo_pagar          INTEGER,
    valor_titulo                   REAL,
    acrescimos                     REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_liquidacao_pagar_data_ix ON dre_liquidacao_pagar
    (codigo_empresa, data, sequencial_titulo_pagar, sequencial_movimento_bancario, codigo_tipo_baixa, desconto1,
     desconto2, acrescimo1, acrescimo2, id_pagamento_titulo, custo_objeto, custo_valor, id_custo_titulo_pagar,
     valor_titulo, acrescimos);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_liquidacao_pagar_id_ix ON dre_liquidacao_pagar (id_pagamento_titulo);

-- Receivable cancellations: invoice settlements of the company's receivables that
-- are no sale, joined to their receivable and note as the branch joins them.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_baixa_receber (
    codigo_empresa             INTEGER,
    data                       TEXT,
    sequencial_titulo_receber  INTEGER,
    codigo_tipo_baixa          INTEGER,
    valor_bruto                REAL,
    id_recebimento_fatura      INTEGER,
    sequencial_nota_saida      INTEGER,
    sequencial_relacionamento  INTEGER
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_baixa_receber_ordem_ix ON dre_baixa_receber
    (codigo_empresa, data, sequencial_titulo_receber, codigo_tipo_baixa, valor_bruto,
     id_recebimento_fatura, sequencial_nota_saida, sequencial_relacionamento);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_baixa_receber_id_ix ON dre_baixa_receber (id_recebimento_fatura);

-- Rebates: the collection instructions that change the amount of a receivable
-- (instruction 12 left out), with the text that holds the amount.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_abatimento (
    codigo_empresa             INTEGER,
    data                       TEXT,
    sequencial_titulo_receber  INTEGER,
    codigo_instrucao_cobranca  INTEGER,
    complemento                TEXT,
    id_instrucao_titulo        INTEGER,
    sequencial_nota_saida      INTEGER,
    sequencial_relacionamento  INTEGER
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_abatimento_ordem_ix ON dre_abatimento
    (codigo_empresa, data, sequencial_titulo_receber, codigo_instrucao_cobranca, complemento,
     id_instrucao_titulo, sequencial_nota_saida, sequencial_relacionamento);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_abatimento_id_ix ON dre_abatimento (id_instrucao_titulo);

-- Receipts paid by customer advances and undefined credits, in the order of the
-- identified credits.
CREATE TABLE IF NOT EXISTS talmo_fin.dre_adiantamento (
    codigo_empresa             INTEGER,
    id_credito_identificado    INTEGER,
    sequencial_nota_saida      INTEGER,
    sequencial_relacionamento  INTEGER,
    data                       TEXT,
    acrescimos                 REAL,
    descontos                  REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_adiantamento_ordem_ix ON dre_adiantamento
    (codigo_empresa, id_credito_identificado, sequencial_nota_saida, sequencial_relacionamento, data,
     acrescimos, descontos);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_adiantamento_id_ix ON dre_adiantamento (id_credito_identificado);

-- Reaching the derived keys from a changed row.
CREATE INDEX IF NOT EXISTS talmo_fin.relacionamento_titulo_receber_nota_ix
    ON relacionamento_titulo_receber (sequencial_nota_saida);
CREATE INDEX IF NOT EXISTS talmo_fin.recebimento_titulo_movimento_ix ON recebimento_titulo (sequencial_movimento_bancario);
CREATE INDEX IF NOT EXISTS talmo_mat.nota_saida_nfe_ix ON nota_saida (id_nota_fiscal);
CREATE INDEX IF NOT EXISTS talmo_nfe.item_nota_material_ix ON item_nota (codigo_material);

-- The installer makes a derived table anew, and notes it for filling, only
-- when its definition changed (a fingerprint per table in talmo_adm.configuracao).
