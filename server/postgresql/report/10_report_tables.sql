-- Tables that the income statement reads, with the keys and indexes of its
-- joins and date filters. Amounts and quantities are unconstrained numeric
-- (an exact decimal, as the ledger keeps them); dates are timestamp(0).

CREATE SCHEMA IF NOT EXISTS talmo_mat;
CREATE SCHEMA IF NOT EXISTS talmo_fin;
CREATE SCHEMA IF NOT EXISTS talmo_ven;
CREATE SCHEMA IF NOT EXISTS talmo_nfe;
CREATE SCHEMA IF NOT EXISTS talmo_ger;

-- Ledger accounts and cost objects ------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_fis.conta_contabil (
    conta       integer PRIMARY KEY,
    descricao   varchar(100)
);

CREATE TABLE IF NOT EXISTS talmo_ger.objeto_custo (
    codigo_objeto_custo integer PRIMARY KEY,
    descricao           varchar(100)
);

-- Materials, stock -----------------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_mat.familia (
    codigo_familia  integer PRIMARY KEY,
    nome            varchar(60)
);

CREATE TABLE IF NOT EXISTS talmo_mat.grupo (
    codigo_familia  integer NOT NULL REFERENCES talmo_mat.familia,
    codigo_grupo    integer NOT NULL,
    nome            varchar(60),
    PRIMARY KEY (codigo_familia, codigo_grupo)
);

CREATE TABLE IF NOT EXISTS talmo_mat.material (
    codigo_material   integer PRIMARY KEY,
    descricao         varchar(100),
    codigo_familia    integer,
    codigo_grupo      integer,
    tipo_material     varchar(1),
    aplicacao_direta  integer,
    unidade_estoque   varchar(6)
);
CREATE INDEX IF NOT EXISTS material_grupo_ix ON talmo_mat.material (codigo_familia, codigo_grupo);

-- Conversion of an entry unit into the material's stock unit.
CREATE TABLE IF NOT EXISTS talmo_mat.conversao_unidade (
    codigo_material integer NOT NULL,
    unidade         varchar(6) NOT NULL,
    fator           numeric NOT NULL,
    PRIMARY KEY (codigo_material, unidade)
);

CREATE TABLE IF NOT EXISTS talmo_mat.almoxarifado (
    codigo_almoxarifado integer PRIMARY KEY,
    codigo_empresa      integer NOT NULL,
    nome                varchar(60)
);
CREATE INDEX IF NOT EXISTS almoxarifado_empresa_ix ON talmo_mat.almoxarifado (codigo_empresa);

-- A material kept in a warehouse.
CREATE TABLE IF NOT EXISTS talmo_mat.estoque (
    codigo_almoxarifado integer NOT NULL,
    codigo_material     integer NOT NULL,
    PRIMARY KEY (codigo_almoxarifado, codigo_material)
);
CREATE INDEX IF NOT EXISTS estoque_material_ix ON talmo_mat.estoque (codigo_material);

-- Stock movements: signed units and signed quantity in the stock unit, each
-- with the balances of its material in its warehouse after it, in the order
-- of (data, sequencial_movimento_estoque). Whoever posts a movement writes
-- its balances (and, for a movement dated before others, moves theirs); a
-- balance at a date is then the one of the last movement up to that date,
-- one probe of the index below.
CREATE TABLE IF NOT EXISTS talmo_mat.movimento_estoque (
    sequencial_movimento_estoque  bigint PRIMARY KEY,
    codigo_empresa                integer NOT NULL,
    codigo_almoxarifado           integer NOT NULL,
    codigo_material               integer NOT NULL,
    data                          timestamp(0) NOT NULL,
    quantidade                    numeric NOT NULL,
    quantidade_estoque            numeric NOT NULL,
    saldo_quantidade              numeric NOT NULL,
    saldo_estoque                 numeric NOT NULL
);
CREATE INDEX IF NOT EXISTS movimento_estoque_saldo_ix ON talmo_mat.movimento_estoque
    (codigo_material, codigo_almoxarifado, data, sequencial_movimento_estoque)
    INCLUDE (codigo_empresa, saldo_quantidade, saldo_estoque);

CREATE TABLE IF NOT EXISTS talmo_ven.produto (
    codigo_produto  integer PRIMARY KEY,
    codigo_material integer,
    descricao       varchar(100)
);
CREATE INDEX IF NOT EXISTS produto_material_ix ON talmo_ven.produto (codigo_material);

-- Suppliers, entry invoices ---------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_mat.fornecedor (
    codigo_fornecedor integer PRIMARY KEY,
    nome              varchar(100)
);

CREATE TABLE IF NOT EXISTS talmo_mat.categoria_nota_entrada (
    sequencial_categoria_entrada integer PRIMARY KEY,
    descricao                    varchar(60)
);

CREATE TABLE IF NOT EXISTS talmo_mat.nota_entrada (
    sequencial_nota_entrada       integer PRIMARY KEY,
    codigo_empresa                integer NOT NULL,
    codigo_fornecedor             integer,
    sequencial_categoria_entrada  integer,
    situacao                      varchar(1),
    data_entrada                  timestamp(0),
    valor_total                   numeric
);
CREATE INDEX IF NOT EXISTS nota_entrada_data_ix ON talmo_mat.nota_entrada (data_entrada, codigo_empresa);
CREATE INDEX IF NOT EXISTS nota_entrada_empresa_ix ON talmo_mat.nota_entrada (codigo_empresa, data_entrada);
-- The average cost probes an item's invoice for company, state and date: from
-- the index alone. It also keeps the statement's estimated cost below the JIT
-- threshold, whose compilation would cost more than the statement.
CREATE INDEX IF NOT EXISTS nota_entrada_custo_ix ON talmo_mat.nota_entrada (sequencial_nota_entrada)
    INCLUDE (codigo_empresa, situacao, data_entrada);

CREATE TABLE IF NOT EXISTS talmo_mat.item_entrada (
    sequencial_item_entrada  integer PRIMARY KEY,
    sequencial_nota_entrada  integer NOT NULL,
    codigo_material          integer NOT NULL,
    quantidade               numeric,
    unidade_entrada          varchar(6),
    valor_mercadoria         numeric,
    valor_ipi                numeric,
    valor_icms_st            numeric,
    valor_frete              numeric,
    despesas_acessorias      numeric,
    desconto_nota            numeric
);
CREATE INDEX IF NOT EXISTS item_entrada_nota_ix ON talmo_mat.item_entrada (sequencial_nota_entrada);
-- The average cost reads a material's items from this index alone.
CREATE INDEX IF NOT EXISTS item_entrada_material_ix ON talmo_mat.item_entrada (codigo_material, sequencial_nota_entrada)
    INCLUDE (quantidade, unidade_entrada, valor_mercadoria, valor_ipi, valor_icms_st, valor_frete, despesas_acessorias,
             desconto_nota);

-- Outgoing notes and their electronic invoices -------------------------------

CREATE TABLE IF NOT EXISTS talmo_nfe.nota_fiscal (
    id_nota_fiscal  integer PRIMARY KEY,
    numero          integer
);

CREATE TABLE IF NOT EXISTS talmo_nfe.item_nota (
    id_item_nota        integer PRIMARY KEY,
    id_nota_fiscal      integer NOT NULL,
    codigo_material     integer,
    quantidade_volumes  numeric,
    quantidade          numeric,
    total_item          numeric
);
CREATE INDEX IF NOT EXISTS item_nota_nota_ix ON talmo_nfe.item_nota (id_nota_fiscal);

CREATE TABLE IF NOT EXISTS talmo_mat.nota_saida (
    sequencial_nota_saida  integer PRIMARY KEY,
    codigo_empresa         integer,
    codigo_fornecedor      integer,
    id_nota_fiscal         integer,
    situacao               varchar(1),
    data_emissao           timestamp(0),
    valor_total            numeric
);
CREATE INDEX IF NOT EXISTS nota_saida_data_ix ON talmo_mat.nota_saida (data_emissao, codigo_empresa);

-- A purchase return: the outgoing note that sends goods back.
CREATE TABLE IF NOT EXISTS talmo_mat.nota_devolucao (
    sequencial_nota_devolucao  integer PRIMARY KEY,
    sequencial_nota_saida      integer NOT NULL,
    sequencial_nota_entrada    integer
);
CREATE INDEX IF NOT EXISTS nota_devolucao_saida_ix ON talmo_mat.nota_devolucao (sequencial_nota_saida);

-- Supplier invoice instalments paid off by an advance.
CREATE TABLE IF NOT EXISTS talmo_mat.vencimentos_nota (
    sequencial_vencimento     integer PRIMARY KEY,
    sequencial_nota_entrada   integer NOT NULL,
    sequencial_titulo_pagar   integer,
    valor_pago                numeric
);
CREATE INDEX IF NOT EXISTS vencimentos_nota_nota_ix ON talmo_mat.vencimentos_nota (sequencial_nota_entrada);
CREATE INDEX IF NOT EXISTS vencimentos_nota_titulo_ix ON talmo_mat.vencimentos_nota (sequencial_titulo_pagar);

-- Sales returns ---------------------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_fin.cliente (
    codigo_cliente  integer PRIMARY KEY,
    nome            varchar(100)
);

CREATE TABLE IF NOT EXISTS talmo_ven.boletim_ocorrencia_dev (
    sequencial_boletim        integer PRIMARY KEY,
    codigo_cliente            integer,
    sequencial_nota_entrada   integer
);
CREATE INDEX IF NOT EXISTS boletim_ocorrencia_dev_nota_ix ON talmo_ven.boletim_ocorrencia_dev (sequencial_nota_entrada);

-- Receivables -----------------------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_fin.especie_cobranca (
    id_especie_cobranca integer PRIMARY KEY,
    descricao           varchar(60)
);

CREATE TABLE IF NOT EXISTS talmo_fin.especie_titulo (
    sequencial_especie_titulo integer PRIMARY KEY,
    descricao                 varchar(60)
);

CREATE TABLE IF NOT EXISTS talmo_fin.titulo_receber (
    sequencial_titulo_receber  integer PRIMARY KEY,
    codigo_empresa             integer,
    codigo_cliente             integer,
    id_especie_cobranca        integer,
    sequencial_especie_titulo  integer,
    codigo_empenho             integer,
    origem                     varchar(1),
    data_emissao               timestamp(0),
    valor                      numeric
);
CREATE INDEX IF NOT EXISTS titulo_receber_emissao_ix ON talmo_fin.titulo_receber (codigo_empresa, origem, data_emissao);

CREATE TABLE IF NOT EXISTS talmo_fin.relacionamento_titulo_receber (
    sequencial_relacionamento  integer PRIMARY KEY,
    sequencial_titulo_receber  integer NOT NULL,
    sequencial_nota_saida      integer
);
CREATE INDEX IF NOT EXISTS relacionamento_titulo_receber_titulo_ix
    ON talmo_fin.relacionamento_titulo_receber (sequencial_titulo_receber, sequencial_nota_saida);

CREATE TABLE IF NOT EXISTS talmo_fin.tipo_baixa (
    codigo_tipo_baixa integer PRIMARY KEY,
    tipo              varchar(1),
    descricao         varchar(60)
);

CREATE TABLE IF NOT EXISTS talmo_fin.recebimento_fatura (
    id_recebimento_fatura      integer PRIMARY KEY,
    sequencial_titulo_receber  integer NOT NULL,
    codigo_tipo_baixa          integer,
    data                       timestamp(0),
    valor_bruto                numeric
);
CREATE INDEX IF NOT EXISTS recebimento_fatura_data_ix ON talmo_fin.recebimento_fatura (data);
CREATE INDEX IF NOT EXISTS recebimento_fatura_titulo_ix ON talmo_fin.recebimento_fatura (sequencial_titulo_receber);

CREATE TABLE IF NOT EXISTS talmo_fin.instrucao_cobranca (
    codigo_instrucao_cobranca  integer PRIMARY KEY,
    descricao                  varchar(60),
    campo_modificacao          varchar(1),
    tipo_modificacao           varchar(1)
);

CREATE TABLE IF NOT EXISTS talmo_fin.instrucao_titulo (
    id_instrucao_titulo        integer PRIMARY KEY,
    sequencial_titulo_receber  integer NOT NULL,
    codigo_instrucao_cobranca  integer,
    data                       timestamp(0),
    complemento                varchar(60)
);
CREATE INDEX IF NOT EXISTS instrucao_titulo_data_ix ON talmo_fin.instrucao_titulo (data);
CREATE INDEX IF NOT EXISTS instrucao_titulo_titulo_ix ON talmo_fin.instrucao_titulo (sequencial_titulo_receber);

-- Banking -----------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_fin.conta_corrente (
    sequencial_conta_corrente  integer PRIMARY KEY,
    codigo_empresa             integer,
    descricao                  varchar(60)
);

CREATE TABLE IF NOT EXISTS talmo_fin.especie_movimento (
    codigo_especie_movimento  integer PRIMARY KEY,
    tipo                      varchar(1),
    descricao                 varchar(60)
);

CREATE TABLE IF NOT EXISTS talmo_fin.historico_bancario (
    codigo_historico_bancario  integer PRIMARY KEY,
    descricao                  varchar(60),
    transferencia              integer,
    codigo_empenho             integer
);

CREATE TABLE IF NOT EXISTS talmo_fin.movimento_bancario (
    sequencial_movimento_bancario  integer PRIMARY KEY,
    sequencial_conta_corrente      integer NOT NULL,
    codigo_especie_movimento       integer,
    codigo_historico               integer,
    codigo_empenho                 integer,
    codigo_objeto_custo            integer,
    origem                         varchar(1),
    data                           timestamp(0),
    valor                          numeric
);
CREATE INDEX IF NOT EXISTS movimento_bancario_data_ix ON talmo_fin.movimento_bancario (data);
CREATE INDEX IF NOT EXISTS movimento_bancario_conta_ix ON talmo_fin.movimento_bancario (sequencial_conta_corrente, data);

CREATE TABLE IF NOT EXISTS talmo_fin.recebimento_titulo (
    id_recebimento_titulo          integer PRIMARY KEY,
    sequencial_titulo_receber      integer NOT NULL,
    codigo_tipo_baixa              integer,
    sequencial_movimento_bancario  integer,
    data                           timestamp(0),
    desconto1                      numeric,
    desconto2                      numeric,
    acrescimo1                     numeric,
    acrescimo2                     numeric
);
CREATE INDEX IF NOT EXISTS recebimento_titulo_data_ix ON talmo_fin.recebimento_titulo (data);
CREATE INDEX IF NOT EXISTS recebimento_titulo_titulo_ix ON talmo_fin.recebimento_titulo (sequencial_titulo_receber);

-- Undefined credits (bank credits not yet tied to a receivable) and customer
-- advances, and the settlements that used them.
CREATE TABLE IF NOT EXISTS talmo_fin.credito_indefinido (
    id_credito_indefinido          integer PRIMARY KEY,
    sequencial_movimento_bancario  integer,
    tipo                           varchar(1),
    valor                          numeric
);
CREATE INDEX IF NOT EXISTS credito_indefinido_movimento_ix ON talmo_fin.credito_indefinido (sequencial_movimento_bancario);

CREATE TABLE IF NOT EXISTS talmo_fin.credito_identificado (
    id_credito_identificado  integer PRIMARY KEY,
    id_credito_indefinido    integer,
    id_recebimento_titulo    integer
);
CREATE INDEX IF NOT EXISTS credito_identificado_recebimento_ix ON talmo_fin.credito_identificado (id_recebimento_titulo);

-- Payables ------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS talmo_fin.titulo_pagar (
    sequencial_titulo_pagar  integer PRIMARY KEY,
    codigo_empresa           integer,
    codigo_fornecedor        integer,
    sequencial_nota_entrada  integer,
    origem                   varchar(1),
    data_emissao             timestamp(0),
    valor                    numeric
);
CREATE INDEX IF NOT EXISTS titulo_pagar_nota_ix ON talmo_fin.titulo_pagar (sequencial_nota_entrada);

CREATE TABLE IF NOT EXISTS talmo_fin.custo_titulo_pagar (
    id_custo_titulo_pagar    integer PRIMARY KEY,
    sequencial_titulo_pagar  integer NOT NULL,
    codigo_empenho           integer,
    codigo_objeto_custo      integer,
    valor                    numeric
);
CREATE INDEX IF NOT EXISTS custo_titulo_pagar_titulo_ix ON talmo_fin.custo_titulo_pagar (sequencial_titulo_pagar, codigo_empenho);

CREATE TABLE IF NOT EXISTS talmo_fin.pagamento_titulo (
    id_pagamento_titulo            integer PRIMARY KEY,
    sequencial_titulo_pagar        integer NOT NULL,
    sequencial_movimento_bancario  integer,
    codigo_tipo_baixa              integer,
    data                           timestamp(0),
    valor_liquido                  numeric,
    desconto1                      numeric,
    desconto2                      numeric,
    acrescimo1                     numeric,
    acrescimo2                     numeric
);
CREATE INDEX IF NOT EXISTS pagamento_titulo_data_ix ON talmo_fin.pagamento_titulo (data);
CREATE INDEX IF NOT EXISTS pagamento_titulo_titulo_ix ON talmo_fin.pagamento_titulo (sequencial_titulo_pagar);
CREATE INDEX IF NOT EXISTS pagamento_titulo_movimento_ix ON talmo_fin.pagamento_titulo (sequencial_movimento_bancario);

CREATE TABLE IF NOT EXISTS talmo_fin.pagamento_fatura (
    id_pagamento_fatura      integer PRIMARY KEY,
    sequencial_titulo_pagar  integer NOT NULL,
    codigo_tipo_baixa        integer,
    data                     timestamp(0),
    valor_bruto              numeric
);
CREATE INDEX IF NOT EXISTS pagamento_fatura_data_ix ON talmo_fin.pagamento_fatura (data);
CREATE INDEX IF NOT EXISTS pagamento_fatura_titulo_ix ON talmo_fin.pagamento_fatura (sequencial_titulo_pagar);

-- Payable cancellations that are in fact purchase returns set off against it.
CREATE TABLE IF NOT EXISTS talmo_mat.nota_devolucao_abatimento (
    id_nota_devolucao_abatimento  integer PRIMARY KEY,
    sequencial_nota_devolucao     integer,
    id_pagamento_fatura           integer
);
CREATE INDEX IF NOT EXISTS nota_devolucao_abatimento_pagamento_ix ON talmo_mat.nota_devolucao_abatimento (id_pagamento_fatura);

CREATE TABLE IF NOT EXISTS talmo_fin.ocorrencia_pagar (
    id_ocorrencia_pagar  integer PRIMARY KEY,
    descricao            varchar(60),
    atualiza_titulo      integer,
    campo_modificacao    varchar(1),
    tipo_modificacao     varchar(1)
);

CREATE TABLE IF NOT EXISTS talmo_fin.historico_ocorrencia (
    id_historico_ocorrencia  integer PRIMARY KEY,
    sequencial_titulo_pagar  integer NOT NULL,
    id_ocorrencia_pagar      integer,
    data                     timestamp(0),
    complemento              varchar(60)
);
CREATE INDEX IF NOT EXISTS historico_ocorrencia_data_ix ON talmo_fin.historico_ocorrencia (data);
CREATE INDEX IF NOT EXISTS historico_ocorrencia_titulo_ix ON talmo_fin.historico_ocorrencia (sequencial_titulo_pagar);

CREATE TABLE IF NOT EXISTS talmo_fin.adiantamento_fornecedor (
    id_adiantamento_fornecedor  integer PRIMARY KEY,
    sequencial_titulo_pagar     integer NOT NULL,
    valor                       numeric
);
CREATE INDEX IF NOT EXISTS adiantamento_fornecedor_titulo_ix ON talmo_fin.adiantamento_fornecedor (sequencial_titulo_pagar);
