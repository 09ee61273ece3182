-- Tables that the income statement reads, with the keys and indexes of its
-- joins and date filters. The schemas are the attached databases of the
-- connection. Amounts and quantities are REAL, so that a division never
-- truncates; dates are text "yyyy-MM-dd HH:mm:ss", which orders as the dates do.
-- A report reads whole periods: the index of each date filter and join also
-- carries the columns its statement reads, so that a period is read from the
-- index alone, in order, instead of row by row from the table.

-- Ledger accounts and cost objects ------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_fis.conta_contabil (
    conta       INTEGER PRIMARY KEY,
    descricao   TEXT
);

CREATE TABLE IF NOT EXISTS talmo_ger.objeto_custo (
    codigo_objeto_custo INTEGER PRIMARY KEY,
    descricao           TEXT
);

-- Materials, stock -----------------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_mat.familia (
    codigo_familia  INTEGER PRIMARY KEY,
    nome            TEXT
);

CREATE TABLE IF NOT EXISTS talmo_mat.grupo (
    codigo_familia  INTEGER NOT NULL REFERENCES familia,
    codigo_grupo    INTEGER NOT NULL,
    nome            TEXT,
    PRIMARY KEY (codigo_familia, codigo_grupo)
);

CREATE TABLE IF NOT EXISTS talmo_mat.material (
    codigo_material   INTEGER PRIMARY KEY,
    descricao         TEXT,
    codigo_familia    INTEGER,
    codigo_grupo      INTEGER,
    tipo_material     TEXT,
    aplicacao_direta  INTEGER,
    unidade_estoque   TEXT
);
CREATE INDEX IF NOT EXISTS talmo_mat.material_grupo_ix ON material (codigo_familia, codigo_grupo);

-- Conversion of an entry unit into the material's stock unit.
CREATE TABLE IF NOT EXISTS talmo_mat.conversao_unidade (
    codigo_material INTEGER NOT NULL,
    unidade         TEXT NOT NULL,
    fator           REAL NOT NULL,
    PRIMARY KEY (codigo_material, unidade)
);

CREATE TABLE IF NOT EXISTS talmo_mat.almoxarifado (
    codigo_almoxarifado INTEGER PRIMARY KEY,
    codigo_empresa      INTEGER NOT NULL,
    nome                TEXT
);
CREATE INDEX IF NOT EXISTS talmo_mat.almoxarifado_empresa_ix ON almoxarifado (codigo_empresa);

-- A material kept in a warehouse.
CREATE TABLE IF NOT EXISTS talmo_mat.estoque (
    codigo_almoxarifado INTEGER NOT NULL,
    codigo_material     INTEGER NOT NULL,
    PRIMARY KEY (codigo_almoxarifado, codigo_material)
);
CREATE INDEX IF NOT EXISTS talmo_mat.estoque_material_ix ON estoque (codigo_material);

-- Stock movements: signed units and signed quantity in the stock unit, each
-- with the balances of its material in its warehouse after it, in the order
-- of (data, sequencial_movimento_estoque). Whoever posts a movement writes
-- its balances (and, for a movement dated before others, moves theirs); a
-- balance at a date is then the one of the last movement up to that date,
-- one probe of the index below.
CREATE TABLE IF NOT EXISTS talmo_mat.movimento_estoque (
    sequencial_movimento_estoque  INTEGER PRIMARY KEY,
    codigo_empresa                INTEGER NOT NULL,
    codigo_almoxarifado           INTEGER NOT NULL,
    codigo_material               INTEGER NOT NULL,
    data                          TEXT NOT NULL,
    quantidade                    REAL NOT NULL,
    quantidade_estoque            REAL NOT NULL,
    saldo_quantidade              REAL NOT NULL,
    saldo_estoque                 REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS talmo_mat.movimento_estoque_saldo_ix ON movimento_estoque
    (codigo_material, codigo_almoxarifado, data, sequencial_movimento_estoque, codigo_empresa, saldo_quantidade,
     saldo_estoque);

CREATE TABLE IF NOT EXISTS talmo_ven.produto (
    codigo_produto  INTEGER PRIMARY KEY,
    codigo_material INTEGER,
    descricao       TEXT
);
CREATE INDEX IF NOT EXISTS talmo_ven.produto_material_ix ON produto (codigo_material);

-- Suppliers, entry invoices ---------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_mat.fornecedor (
    codigo_fornecedor INTEGER PRIMARY KEY,
    nome              TEXT
);

CREATE TABLE IF NOT EXISTS talmo_mat.categoria_nota_entrada (
    sequencial_categoria_entrada INTEGER PRIMARY KEY,
    descricao                    TEXT
);

CREATE TABLE IF NOT EXISTS talmo_mat.nota_entrada (
    sequencial_nota_entrada       INTEGER PRIMARY KEY,
    codigo_empresa                INTEGER NOT NULL,
    codigo_fornecedor             INTEGER,
    sequencial_categoria_entrada  INTEGER,
    situacao                      TEXT,
    data_entrada                  TEXT,
    valor_total                   REAL
);
CREATE INDEX IF NOT EXISTS talmo_mat.nota_entrada_data_ix ON nota_entrada
    (data_entrada, codigo_empresa, situacao, sequencial_categoria_entrada, valor_total);
CREATE INDEX IF NOT EXISTS talmo_mat.nota_entrada_empresa_ix ON nota_entrada
    (codigo_empresa, data_entrada, situacao, sequencial_categoria_entrada, valor_total);

CREATE TABLE IF NOT EXISTS talmo_mat.item_entrada (
    sequencial_item_entrada  INTEGER PRIMARY KEY,
    sequencial_nota_entrada  INTEGER NOT NULL,
    codigo_material          INTEGER NOT NULL,
    quantidade               REAL,
    unidade_entrada          TEXT,
    valor_mercadoria         REAL,
    valor_ipi                REAL,
    valor_icms_st            REAL,
    valor_frete              REAL,
    despesas_acessorias      REAL,
    desconto_nota            REAL
);
CREATE INDEX IF NOT EXISTS talmo_mat.item_entrada_nota_ix ON item_entrada (sequencial_nota_entrada);
CREATE INDEX IF NOT EXISTS talmo_mat.item_entrada_material_ix ON item_entrada
    (codigo_material, sequencial_nota_entrada, quantidade, unidade_entrada, valor_mercadoria, valor_ipi, valor_icms_st,
     valor_frete, despesas_acessorias, desconto_nota);

-- Outgoing notes and their electronic invoices -------------------------------

CREATE TABLE IF NOT EXISTS talmo_nfe.nota_fiscal (
    id_nota_fiscal  INTEGER PRIMARY KEY,
    numero          INTEGER
);

CREATE TABLE IF NOT EXISTS talmo_nfe.item_nota (
    id_item_nota        INTEGER PRIMARY KEY,
    id_nota_fiscal      INTEGER NOT NULL,
    codigo_material     INTEGER,
    quantidade_volumes  REAL,
    quantidade          REAL,
    total_item          REAL
);
CREATE INDEX IF NOT EXISTS talmo_nfe.item_nota_nota_ix ON item_nota
    (id_nota_fiscal, codigo_material, quantidade_volumes, quantidade, total_item);

CREATE TABLE IF NOT EXISTS talmo_mat.nota_saida (
    sequencial_nota_saida  INTEGER PRIMARY KEY,
    codigo_empresa         INTEGER,
    codigo_fornecedor      INTEGER,
    id_nota_fiscal         INTEGER,
    situacao               TEXT,
    data_emissao           TEXT,
    valor_total            REAL
);
CREATE INDEX IF NOT EXISTS talmo_mat.nota_saida_data_ix ON nota_saida
    (data_emissao, codigo_empresa, situacao, codigo_fornecedor, valor_total);

-- A purchase return: the outgoing note that sends goods back.
CREATE TABLE IF NOT EXISTS talmo_mat.nota_devolucao (
    sequencial_nota_devolucao  INTEGER PRIMARY KEY,
    sequencial_nota_saida      INTEGER NOT NULL,
    sequencial_nota_entrada    INTEGER
);
CREATE INDEX IF NOT EXISTS talmo_mat.nota_devolucao_saida_ix ON nota_devolucao (sequencial_nota_saida);

-- Supplier invoice instalments paid off by an advance.
CREATE TABLE IF NOT EXISTS talmo_mat.vencimentos_nota (
    sequencial_vencimento     INTEGER PRIMARY KEY,
    sequencial_nota_entrada   INTEGER NOT NULL,
    sequencial_titulo_pagar   INTEGER,
    valor_pago                REAL
);
CREATE INDEX IF NOT EXISTS talmo_mat.vencimentos_nota_nota_ix ON vencimentos_nota (sequencial_nota_entrada);
CREATE INDEX IF NOT EXISTS talmo_mat.vencimentos_nota_titulo_ix ON vencimentos_nota (sequencial_titulo_pagar);

-- Sales returns ---------------------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_fin.cliente (
    codigo_cliente  INTEGER PRIMARY KEY,
    nome            TEXT
);

CREATE TABLE IF NOT EXISTS talmo_ven.boletim_ocorrencia_dev (
    sequencial_boletim        INTEGER PRIMARY KEY,
    codigo_cliente            INTEGER,
    sequencial_nota_entrada   INTEGER
);
CREATE INDEX IF NOT EXISTS talmo_ven.boletim_ocorrencia_dev_nota_ix ON boletim_ocorrencia_dev (sequencial_nota_entrada);

-- Receivables -----------------------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_fin.especie_cobranca (
    id_especie_cobranca INTEGER PRIMARY KEY,
    descricao           TEXT
);

CREATE TABLE IF NOT EXISTS talmo_fin.especie_titulo (
    sequencial_especie_titulo INTEGER PRIMARY KEY,
    descricao                 TEXT
);

CREATE TABLE IF NOT EXISTS talmo_fin.titulo_receber (
    sequencial_titulo_receber  INTEGER PRIMARY KEY,
    codigo_empresa             INTEGER,
    codigo_cliente             INTEGER,
    id_especie_cobranca        INTEGER,
    sequencial_especie_titulo  INTEGER,
    codigo_empenho             INTEGER,
    origem                     TEXT,
    data_emissao               TEXT,
    valor                      REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.titulo_receber_emissao_ix ON titulo_receber
    (codigo_empresa, origem, data_emissao, codigo_cliente, id_especie_cobranca, codigo_empenho,
     sequencial_especie_titulo, valor);

CREATE TABLE IF NOT EXISTS talmo_fin.relacionamento_titulo_receber (
    sequencial_relacionamento  INTEGER PRIMARY KEY,
    sequencial_titulo_receber  INTEGER NOT NULL,
    sequencial_nota_saida      INTEGER
);
CREATE INDEX IF NOT EXISTS talmo_fin.relacionamento_titulo_receber_titulo_ix
    ON relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida);

CREATE TABLE IF NOT EXISTS talmo_fin.tipo_baixa (
    codigo_tipo_baixa INTEGER PRIMARY KEY,
    tipo              TEXT,
    descricao         TEXT
);

CREATE TABLE IF NOT EXISTS talmo_fin.recebimento_fatura (
    id_recebimento_fatura      INTEGER PRIMARY KEY,
    sequencial_titulo_receber  INTEGER NOT NULL,
    codigo_tipo_baixa          INTEGER,
    data                       TEXT,
    valor_bruto                REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.recebimento_fatura_data_ix ON recebimento_fatura
    (data, sequencial_titulo_receber, codigo_tipo_baixa, valor_bruto);
CREATE INDEX IF NOT EXISTS talmo_fin.recebimento_fatura_titulo_ix ON recebimento_fatura (sequencial_titulo_receber);

CREATE TABLE IF NOT EXISTS talmo_fin.instrucao_cobranca (
    codigo_instrucao_cobranca  INTEGER PRIMARY KEY,
    descricao                  TEXT,
    campo_modificacao          TEXT,
    tipo_modificacao           TEXT
);

CREATE TABLE IF NOT EXISTS talmo_fin.instrucao_titulo (
    id_instrucao_titulo        INTEGER PRIMARY KEY,
    sequencial_titulo_receber  INTEGER NOT NULL,
    codigo_instrucao_cobranca  INTEGER,
    data                       TEXT,
    complemento                TEXT
);
CREATE INDEX IF NOT EXISTS talmo_fin.instrucao_titulo_data_ix ON instrucao_titulo
    (data, sequencial_titulo_receber, codigo_instrucao_cobranca, complemento);
CREATE INDEX IF NOT EXISTS talmo_fin.instrucao_titulo_titulo_ix ON instrucao_titulo (sequencial_titulo_receber);

-- Banking -----------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_fin.conta_corrente (
    sequencial_conta_corrente  INTEGER PRIMARY KEY,
    codigo_empresa             INTEGER,
    descricao                  TEXT
);

CREATE TABLE IF NOT EXISTS talmo_fin.especie_movimento (
    codigo_especie_movimento  INTEGER PRIMARY KEY,
    tipo                      TEXT,
    descricao                 TEXT
);

CREATE TABLE IF NOT EXISTS talmo_fin.historico_bancario (
    codigo_historico_bancario  INTEGER PRIMARY KEY,
    descricao                  TEXT,
    transferencia              INTEGER,
    codigo_empenho             INTEGER
);

CREATE TABLE IF NOT EXISTS talmo_fin.movimento_bancario (
    sequencial_movimento_bancario  INTEGER PRIMARY KEY,
    sequencial_conta_corrente      INTEGER NOT NULL,
    codigo_especie_movimento       INTEGER,
    codigo_historico               INTEGER,
    codigo_empenho                 INTEGER,
    codigo_objeto_custo            INTEGER,
    origem                         TEXT,
    data                           TEXT,
    valor                          REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.movimento_bancario_data_ix ON movimento_bancario
    (data, sequencial_conta_corrente, codigo_especie_movimento, codigo_historico, codigo_empenho, codigo_objeto_custo,
     origem, valor);
CREATE INDEX IF NOT EXISTS talmo_fin.movimento_bancario_conta_ix ON movimento_bancario (sequencial_conta_corrente, data);

CREATE TABLE IF NOT EXISTS talmo_fin.recebimento_titulo (
    id_recebimento_titulo          INTEGER PRIMARY KEY,
    sequencial_titulo_receber      INTEGER NOT NULL,
    codigo_tipo_baixa              INTEGER,
    sequencial_movimento_bancario  INTEGER,
    data                           TEXT,
    desconto1                      REAL,
    desconto2                      REAL,
    acrescimo1                     REAL,
    acrescimo2                     REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.recebimento_titulo_data_ix ON recebimento_titulo
    (data, sequencial_titulo_receber, codigo_tipo_baixa, sequencial_movimento_bancario, desconto1, desconto2,
     acrescimo1, acrescimo2);
CREATE INDEX IF NOT EXISTS talmo_fin.recebimento_titulo_titulo_ix ON recebimento_titulo (sequencial_titulo_receber);

-- Undefined credits (bank credits not yet tied to a receivable) and customer
-- advances, and the settlements that used them.
CREATE TABLE IF NOT EXISTS talmo_fin.credito_indefinido (
    id_credito_indefinido          INTEGER PRIMARY KEY,
    sequencial_movimento_bancario  INTEGER,
    tipo                           TEXT,
    valor                          REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.credito_indefinido_movimento_ix ON credito_indefinido (sequencial_movimento_bancario);

CREATE TABLE IF NOT EXISTS talmo_fin.credito_identificado (
    id_credito_identificado  INTEGER PRIMARY KEY,
    id_credito_indefinido    INTEGER,
    id_recebimento_titulo    INTEGER
);
CREATE INDEX IF NOT EXISTS talmo_fin.credito_identificado_recebimento_ix ON credito_identificado (id_recebimento_titulo);

-- Payables ------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_fin.titulo_pagar (
    sequencial_titulo_pagar  INTEGER PRIMARY KEY,
    codigo_empresa           INTEGER,
    codigo_fornecedor        INTEGER,
    sequencial_nota_entrada  INTEGER,
    origem                   TEXT,
    data_emissao             TEXT,
    valor                    REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.titulo_pagar_nota_ix ON titulo_pagar (sequencial_nota_entrada);

CREATE TABLE IF NOT EXISTS talmo_fin.custo_titulo_pagar (
    id_custo_titulo_pagar    INTEGER PRIMARY KEY,
    sequencial_titulo_pagar  INTEGER NOT NULL,
    codigo_empenho           INTEGER,
    codigo_objeto_custo      INTEGER,
    valor                    REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.custo_titulo_pagar_titulo_ix ON custo_titulo_pagar
    (sequencial_titulo_pagar, codigo_empenho, codigo_objeto_custo, valor);

CREATE TABLE IF NOT EXISTS talmo_fin.pagamento_titulo (
    id_pagamento_titulo            INTEGER PRIMARY KEY,
    sequencial_titulo_pagar        INTEGER NOT NULL,
    sequencial_movimento_bancario  INTEGER,
    codigo_tipo_baixa              INTEGER,
    data                           TEXT,
    valor_liquido                  REAL,
    desconto1                      REAL,
    desconto2                      REAL,
    acrescimo1                     REAL,
    acrescimo2                     REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.pagamento_titulo_data_ix ON pagamento_titulo
    (data, sequencial_titulo_pagar, sequencial_movimento_bancario, codigo_tipo_baixa, desconto1, desconto2,
     acrescimo1, acrescimo2);
CREATE INDEX IF NOT EXISTS talmo_fin.pagamento_titulo_titulo_ix ON pagamento_titulo (sequencial_titulo_pagar);
CREATE INDEX IF NOT EXISTS talmo_fin.pagamento_titulo_movimento_ix ON pagamento_titulo
    (sequencial_movimento_bancario, sequencial_titulo_pagar, valor_liquido);

CREATE TABLE IF NOT EXISTS talmo_fin.pagamento_fatura (
    id_pagamento_fatura      INTEGER PRIMARY KEY,
    sequencial_titulo_pagar  INTEGER NOT NULL,
    codigo_tipo_baixa        INTEGER,
    data                     TEXT,
    valor_bruto              REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.pagamento_fatura_data_ix ON pagamento_fatura
    (data, sequencial_titulo_pagar, codigo_tipo_baixa, valor_bruto);
CREATE INDEX IF NOT EXISTS talmo_fin.pagamento_fatura_titulo_ix ON pagamento_fatura (sequencial_titulo_pagar);

-- Payable cancellations that are in fact purchase returns set off against it.
CREATE TABLE IF NOT EXISTS talmo_mat.nota_devolucao_abatimento (
    id_nota_devolucao_abatimento  INTEGER PRIMARY KEY,
    sequencial_nota_devolucao     INTEGER,
    id_pagamento_fatura           INTEGER
);
CREATE INDEX IF NOT EXISTS talmo_mat.nota_devolucao_abatimento_pagamento_ix ON nota_devolucao_abatimento (id_pagamento_fatura);

CREATE TABLE IF NOT EXISTS talmo_fin.ocorrencia_pagar (
    id_ocorrencia_pagar  INTEGER PRIMARY KEY,
    descricao            TEXT,
    atualiza_titulo      INTEGER,
    campo_modificacao    TEXT,
    tipo_modificacao     TEXT
);

CREATE TABLE IF NOT EXISTS talmo_fin.historico_ocorrencia (
    id_historico_ocorrencia  INTEGER PRIMARY KEY,
    sequencial_titulo_pagar  INTEGER NOT NULL,
    id_ocorrencia_pagar      INTEGER,
    data                     TEXT,
    complemento              TEXT
);
CREATE INDEX IF NOT EXISTS talmo_fin.historico_ocorrencia_data_ix ON historico_ocorrencia
    (data, sequencial_titulo_pagar, id_ocorrencia_pagar, complemento);
CREATE INDEX IF NOT EXISTS talmo_fin.historico_ocorrencia_titulo_ix ON historico_ocorrencia (sequencial_titulo_pagar);

CREATE TABLE IF NOT EXISTS talmo_fin.adiantamento_fornecedor (
    id_adiantamento_fornecedor  INTEGER PRIMARY KEY,
    sequencial_titulo_pagar     INTEGER NOT NULL,
    valor                       REAL
);
CREATE INDEX IF NOT EXISTS talmo_fin.adiantamento_fornecedor_titulo_ix ON adiantamento_fornecedor (sequencial_titulo_pagar);
