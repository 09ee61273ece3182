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

CREATE INDEX IF NOT EXISTS talmo_fin.dre_pendente_fonte_ix ON dre_pendente (fonte, chave);
CREATE INDEX IF NOT EXISTS talmo_mat.dre_pendente_fonte_ix ON dre_pendente (fonte, chave);
CREATE INDEX IF NOT EXISTS talmo_nfe.dre_pendente_fonte_ix ON dre_pendente (fonte, chave);
CREATE INDEX IF NOT EXISTS talmo_fis.dre_pendente_fonte_ix ON dre_pendente (fonte, chave);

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
    valor_venda                 REAL
);
-- By group and then in the order the joins met the rows, so that a period is
-- summed per group without a sort, in the order of the join it replaces.
CREATE INDEX IF NOT EXISTS talmo_fin.dre_venda_grupo_ix ON dre_venda
    (codigo_empresa, codigo_familia, codigo_grupo, nome_grupo, data_emissao, sequencial_titulo_receber,
     sequencial_nota_saida, sequencial_relacionamento, id_item_nota, quantidade_volumes, quantidade, valor_venda);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_venda_titulo_ix ON dre_venda (sequencial_titulo_receber);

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
    valor                       REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_compra_grupo_ix ON dre_compra
    (codigo_empresa, codigo_familia, codigo_grupo, nome_grupo, data_entrada, sequencial_nota_entrada,
     sequencial_item_entrada, sequencial_titulo_pagar, id_custo_titulo_pagar, quantidade, peso, valor);
CREATE INDEX IF NOT EXISTS talmo_fin.dre_compra_nota_ix ON dre_compra (sequencial_nota_entrada);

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

-- Reaching the derived keys from a changed row.
CREATE INDEX IF NOT EXISTS talmo_fin.relacionamento_titulo_receber_nota_ix
    ON relacionamento_titulo_receber (sequencial_nota_saida);
CREATE INDEX IF NOT EXISTS talmo_fin.recebimento_titulo_movimento_ix ON recebimento_titulo (sequencial_movimento_bancario);
CREATE INDEX IF NOT EXISTS talmo_mat.nota_saida_nfe_ix ON nota_saida (id_nota_fiscal);
CREATE INDEX IF NOT EXISTS talmo_nfe.item_nota_material_ix ON item_nota (codigo_material);

-- A new installation (or a new form of the derived tables) fills them anew.
INSERT INTO talmo_fin.dre_pendente (fonte, chave) VALUES ('dre_venda', NULL), ('dre_compra', NULL),
    ('dre_recebimento', NULL);
