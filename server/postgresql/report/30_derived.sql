-- Derived data of the report: the rows of its widest joins, one table per
-- branch, with the values the branch adds up. Statement triggers on the tables
-- they come from (made by the installer) note the keys
-- of every row changed, whoever writes, in a table of pending keys per schema;
-- a report brings the derived rows of those keys up to date before it reads
-- (atualizar_derivados()). A key noted as null means "all rows". The same
-- pending tables and refresh serve both engines (SQLite's triggers cannot
-- reach another file).

CREATE TABLE IF NOT EXISTS talmo_fin.dre_pendente
    (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, fonte text NOT NULL, chave bigint);
CREATE TABLE IF NOT EXISTS talmo_mat.dre_pendente
    (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, fonte text NOT NULL, chave bigint);
CREATE TABLE IF NOT EXISTS talmo_nfe.dre_pendente
    (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, fonte text NOT NULL, chave bigint);
CREATE TABLE IF NOT EXISTS talmo_fis.dre_pendente
    (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, fonte text NOT NULL, chave bigint);
CREATE TABLE IF NOT EXISTS talmo_ger.dre_pendente
    (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, fonte text NOT NULL, chave bigint);

CREATE INDEX IF NOT EXISTS dre_pendente_fonte_ix ON talmo_fin.dre_pendente (fonte, chave);
CREATE INDEX IF NOT EXISTS dre_pendente_fonte_ix ON talmo_mat.dre_pendente (fonte, chave);
CREATE INDEX IF NOT EXISTS dre_pendente_fonte_ix ON talmo_nfe.dre_pendente (fonte, chave);
CREATE INDEX IF NOT EXISTS dre_pendente_fonte_ix ON talmo_fis.dre_pendente (fonte, chave);
CREATE INDEX IF NOT EXISTS dre_pendente_fonte_ix ON talmo_ger.dre_pendente (fonte, chave);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_venda (
    codigo_empresa              integer,
    data_emissao                timestamp(0),
    sequencial_titulo_receber   integer,
    sequencial_nota_saida       integer,
    sequencial_relacionamento   integer,
    id_item_nota                integer,
    codigo_familia              integer,
    codigo_grupo                integer,
    nome_grupo                  varchar(60),
    quantidade_volumes          numeric,
    quantidade                  numeric,
    com_nota                    integer,
    valor_titulo                numeric,
    total_item                  numeric,
    valor_nota                  numeric
);
CREATE INDEX IF NOT EXISTS dre_venda_data_ix ON talmo_fin.dre_venda (codigo_empresa, data_emissao);
CREATE INDEX IF NOT EXISTS dre_venda_titulo_ix ON talmo_fin.dre_venda (sequencial_titulo_receber);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_compra (
    codigo_empresa              integer,
    data_entrada                timestamp(0),
    sequencial_nota_entrada     integer,
    sequencial_item_entrada     integer,
    sequencial_titulo_pagar     integer,
    id_custo_titulo_pagar       integer,
    codigo_familia              integer,
    codigo_grupo                integer,
    nome_grupo                  varchar(60),
    quantidade                  numeric,
    peso                        numeric,
    valor_itens                 numeric,
    valor_titulo                numeric,
    valor_nota                  numeric,
    valor_custo                 numeric
);
CREATE INDEX IF NOT EXISTS dre_compra_data_ix ON talmo_fin.dre_compra (codigo_empresa, data_entrada);
CREATE INDEX IF NOT EXISTS dre_compra_nota_ix ON talmo_fin.dre_compra (sequencial_nota_entrada);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_custo_entrada (
    codigo_empresa              integer,
    codigo_material             integer,
    sequencial_nota_entrada     integer,
    sequencial_item_entrada     integer,
    data_entrada                timestamp(0),
    valor                       numeric,
    quantidade_estoque          numeric
);
CREATE INDEX IF NOT EXISTS dre_custo_entrada_material_ix ON talmo_fin.dre_custo_entrada (codigo_empresa, codigo_material);
CREATE INDEX IF NOT EXISTS dre_custo_entrada_nota_ix ON talmo_fin.dre_custo_entrada (sequencial_nota_entrada);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_recebimento (
    codigo_empresa              integer,
    data                        timestamp(0),
    id_recebimento_titulo       integer,
    sequencial_nota_saida       integer,
    sequencial_relacionamento   integer,
    descontos                   numeric,
    acrescimos                  numeric
);
CREATE INDEX IF NOT EXISTS dre_recebimento_data_ix ON talmo_fin.dre_recebimento (codigo_empresa, data)
    INCLUDE (descontos, acrescimos);
CREATE INDEX IF NOT EXISTS dre_recebimento_id_ix ON talmo_fin.dre_recebimento (id_recebimento_titulo);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_despesa_movimento (
    codigo_empresa                 integer,
    data                           timestamp(0),
    sequencial_conta_corrente      integer,
    codigo_especie_movimento       integer,
    codigo_historico               integer,
    codigo_empenho                 integer,
    codigo_objeto_custo            integer,
    origem                         varchar(1),
    valor                          numeric,
    sequencial_movimento_bancario  integer,
    tipo                           varchar(1),
    conta                          integer,
    conta_descricao                varchar(100),
    objeto_codigo                  integer,
    objeto_descricao               varchar(100)
);
CREATE INDEX IF NOT EXISTS dre_despesa_movimento_data_ix ON talmo_fin.dre_despesa_movimento (data);
CREATE INDEX IF NOT EXISTS dre_despesa_movimento_id_ix
    ON talmo_fin.dre_despesa_movimento (sequencial_movimento_bancario);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_despesa_pagamento (
    codigo_empresa                 integer,
    data                           timestamp(0),
    sequencial_conta_corrente      integer,
    codigo_especie_movimento       integer,
    codigo_historico               integer,
    codigo_empenho                 integer,
    codigo_objeto_custo            integer,
    origem                         varchar(1),
    valor                          numeric,
    sequencial_movimento_bancario  integer,
    sequencial_titulo_pagar        integer,
    valor_liquido                  numeric,
    id_pagamento_titulo            integer,
    custo_empenho                  integer,
    custo_objeto                   integer,
    custo_valor                    numeric,
    id_custo_titulo_pagar          integer,
    conta                          integer,
    conta_descricao                varchar(100),
    objeto_codigo                  integer,
    objeto_descricao               varchar(100),
    valor_titulo                   numeric
);
CREATE INDEX IF NOT EXISTS dre_despesa_pagamento_data_ix ON talmo_fin.dre_despesa_pagamento (data);
CREATE INDEX IF NOT EXISTS dre_despesa_pagamento_id_ix
    ON talmo_fin.dre_despesa_pagamento (sequencial_movimento_bancario);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_credito_diferenca (
    codigo_empresa                 integer,
    data                           timestamp(0),
    sequencial_conta_corrente      integer,
    codigo_especie_movimento       integer,
    codigo_historico               integer,
    codigo_empenho                 integer,
    codigo_objeto_custo            integer,
    origem                         varchar(1),
    valor                          numeric,
    sequencial_movimento_bancario  integer,
    id_credito_indefinido          integer,
    diferenca                      numeric
);
CREATE INDEX IF NOT EXISTS dre_credito_diferenca_data_ix ON talmo_fin.dre_credito_diferenca (codigo_empresa, data);
CREATE INDEX IF NOT EXISTS dre_credito_diferenca_id_ix
    ON talmo_fin.dre_credito_diferenca (sequencial_movimento_bancario);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_liquidacao_pagar (
    codigo_empresa                 integer,
    data                           timestamp(0),
    sequencial_titulo_pagar        integer,
    sequencial_movimento_bancario  integer,
    codigo_tipo_baixa              integer,
    desconto1                      numeric,
    desconto2                      numeric,
    acrescimo1                     numeric,
    acrescimo2                     numeric,
    id_pagamento_titulo            integer,
    custo_objeto                   integer,
    custo_valor                    numeric,
    id_custo_titulo_pagar          integer,
    valor_titulo                   numeric,
    acrescimos                     numeric
);
CREATE INDEX IF NOT EXISTS dre_liquidacao_pagar_data_ix ON talmo_fin.dre_liquidacao_pagar (codigo_empresa, data);
CREATE INDEX IF NOT EXISTS dre_liquidacao_pagar_id_ix ON talmo_fin.dre_liquidacao_pagar (id_pagamento_titulo);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_baixa_receber (
    codigo_empresa             integer,
    data                       timestamp(0),
    sequencial_titulo_receber  integer,
    codigo_tipo_baixa          integer,
    valor_bruto                numeric,
    id_recebimento_fatura      integer,
    sequencial_nota_saida      integer,
    sequencial_relacionamento  integer
);
CREATE INDEX IF NOT EXISTS dre_baixa_receber_data_ix ON talmo_fin.dre_baixa_receber (codigo_empresa, data);
CREATE INDEX IF NOT EXISTS dre_baixa_receber_id_ix ON talmo_fin.dre_baixa_receber (id_recebimento_fatura);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_abatimento (
    codigo_empresa             integer,
    data                       timestamp(0),
    sequencial_titulo_receber  integer,
    codigo_instrucao_cobranca  integer,
    complemento                varchar(60),
    id_instrucao_titulo        integer,
    sequencial_nota_saida      integer,
    sequencial_relacionamento  integer
);
CREATE INDEX IF NOT EXISTS dre_abatimento_data_ix ON talmo_fin.dre_abatimento (codigo_empresa, data);
CREATE INDEX IF NOT EXISTS dre_abatimento_id_ix ON talmo_fin.dre_abatimento (id_instrucao_titulo);

CREATE TABLE IF NOT EXISTS talmo_fin.dre_adiantamento (
    codigo_empresa             integer,
    id_credito_identificado    integer,
    sequencial_nota_saida      integer,
    sequencial_relacionamento  integer,
    data                       timestamp(0),
    acrescimos                 numeric,
    descontos                  numeric
);
CREATE INDEX IF NOT EXISTS dre_adiantamento_data_ix ON talmo_fin.dre_adiantamento (codigo_empresa, data);
CREATE INDEX IF NOT EXISTS dre_adiantamento_id_ix ON talmo_fin.dre_adiantamento (id_credito_identificado);

CREATE INDEX IF NOT EXISTS relacionamento_titulo_receber_nota_ix
    ON talmo_fin.relacionamento_titulo_receber (sequencial_nota_saida);
CREATE INDEX IF NOT EXISTS recebimento_titulo_movimento_ix
    ON talmo_fin.recebimento_titulo (sequencial_movimento_bancario);
CREATE INDEX IF NOT EXISTS nota_saida_nfe_ix ON talmo_mat.nota_saida (id_nota_fiscal);
CREATE INDEX IF NOT EXISTS item_nota_material_ix ON talmo_nfe.item_nota (codigo_material);

-- The functions that note the keys of the rows a statement changed are made by
-- the installer, one per source table with static statements
-- (talmo.dre_nota_<schema>_<table>, server/src/derived.cpp).

-- The installer makes a derived table anew, and notes it for filling, only
-- when its definition changed (a fingerprint per table in talmo_adm.configuracao).

CREATE OR REPLACE FUNCTION talmo.dre_tudo() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  INSERT INTO talmo_fin.dre_pendente (fonte, chave) VALUES ('dre_venda', NULL), ('dre_compra', NULL),
      ('dre_recebimento', NULL), ('dre_despesa_movimento', NULL), ('dre_despesa_pagamento', NULL),
      ('dre_credito_diferenca', NULL), ('dre_liquidacao_pagar', NULL), ('dre_custo_entrada', NULL),
    ('dre_baixa_receber', NULL), ('dre_abatimento', NULL), ('dre_adiantamento', NULL);
  RETURN NULL;
END $$;
