#pragma once
// The small fixtures of the statements' tests: rows that each branch counts
// and rows it must leave out. Their keys do not overlap, so they load together
// (the detail test runs every figure of all of them at once).

namespace talmo::income::test::fixture {

// Stock: company 1 in warehouses 4 and 8 counts; warehouse 5, company 2's
// warehouse, direct-application materials (1 or unknown) and non-P
// materials do not. Average cost from entries before the period.
inline constexpr const char* kEstoque = R"(
INSERT INTO talmo_mat.estoque (codigo_almoxarifado, codigo_material) VALUES (4, 100);
INSERT INTO talmo_mat.estoque (codigo_almoxarifado, codigo_material) VALUES (5, 100);
INSERT INTO talmo_mat.estoque (codigo_almoxarifado, codigo_material) VALUES (8, 101);
INSERT INTO talmo_mat.estoque (codigo_almoxarifado, codigo_material) VALUES (4, 103);
INSERT INTO talmo_mat.estoque (codigo_almoxarifado, codigo_material) VALUES (4, 104);
INSERT INTO talmo_mat.estoque (codigo_almoxarifado, codigo_material) VALUES (4, 105);
INSERT INTO talmo_mat.estoque (codigo_almoxarifado, codigo_material) VALUES (14, 102);
INSERT INTO talmo_mat.movimento_estoque VALUES (1, 1, 4, 100, '2024-12-10 00:00:00', 10, 50, 10, 50);
INSERT INTO talmo_mat.movimento_estoque VALUES (2, 1, 4, 100, '2025-06-01 00:00:00', 5, 20, 15, 70);
INSERT INTO talmo_mat.movimento_estoque VALUES (3, 1, 5, 100, '2024-12-10 00:00:00', 100, 100, 100, 100);
INSERT INTO talmo_mat.movimento_estoque VALUES (4, 1, 8, 101, '2025-03-01 00:00:00', 3, 6, 3, 6);
INSERT INTO talmo_mat.movimento_estoque VALUES (5, 1, 4, 103, '2024-12-10 00:00:00', 7, 7, 7, 7);
INSERT INTO talmo_mat.movimento_estoque VALUES (6, 1, 4, 104, '2024-12-10 00:00:00', 7, 7, 7, 7);
INSERT INTO talmo_mat.movimento_estoque VALUES (7, 1, 4, 105, '2024-12-10 00:00:00', 7, 7, 7, 7);
INSERT INTO talmo_mat.movimento_estoque VALUES (8, 2, 14, 102, '2024-12-10 00:00:00', 9, 9, 9, 9);
INSERT INTO talmo_mat.movimento_estoque VALUES (9, 1, 4, 100, '2026-01-01 00:00:00', 1, 1, 16, 71);
INSERT INTO talmo_ven.produto (codigo_produto, codigo_material, descricao) VALUES (1001, 101, 'SUCO CAIXA');
INSERT INTO talmo_ven.produto (codigo_produto, codigo_material, descricao) VALUES (1002, 101, 'SUCO FARDO');
INSERT INTO talmo_mat.nota_entrada VALUES (1, 1, 1, 1, 'F', '2024-12-01 00:00:00', 500);
INSERT INTO talmo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, quantidade, unidade_entrada, valor_mercadoria) VALUES (1, 1, 100, 50, 'KG', 500);
INSERT INTO talmo_mat.nota_entrada VALUES (2, 1, 1, 1, 'F', '2024-11-01 00:00:00', 60);
INSERT INTO talmo_mat.item_entrada VALUES (2, 2, 101, 4, 'KG', 50, 5, NULL, 10, NULL, 5);
)";

// Purchases: invoice 10 with two titles and their allocations; an invoice in
// another state, one outside the period and one of company 2.
inline constexpr const char* kCompras = R"(
INSERT INTO talmo_mat.nota_entrada VALUES (10, 1, 1, 1, 'F', '2025-03-10 00:00:00', 1000);
INSERT INTO talmo_mat.item_entrada VALUES (10, 10, 100, 10, 'CX', 600, 30, 20, 40, 10, 100);
INSERT INTO talmo_mat.item_entrada VALUES (11, 10, 102, 100, 'KG', 400, NULL, NULL, NULL, NULL, NULL);
INSERT INTO talmo_fin.titulo_pagar VALUES (10, 1, 1, 10, 'N', '2025-03-10 00:00:00', 600);
INSERT INTO talmo_fin.titulo_pagar VALUES (11, 1, 1, 10, 'N', '2025-03-10 00:00:00', 400);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (10, 10, 57, NULL, 450);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (11, 10, 300, NULL, 150);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (12, 11, 57, NULL, 400);
INSERT INTO talmo_mat.nota_entrada VALUES (11, 1, 1, 1, 'A', '2025-03-10 00:00:00', 100);
INSERT INTO talmo_mat.item_entrada VALUES (12, 11, 101, 1, 'KG', 100, NULL, NULL, NULL, NULL, NULL);
INSERT INTO talmo_fin.titulo_pagar VALUES (12, 1, 1, 11, 'N', '2025-03-10 00:00:00', 100);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (13, 12, 57, NULL, 100);
INSERT INTO talmo_mat.nota_entrada VALUES (12, 1, 1, 1, 'F', '2026-01-01 00:00:00', 100);
INSERT INTO talmo_mat.item_entrada VALUES (13, 12, 101, 1, 'KG', 100, NULL, NULL, NULL, NULL, NULL);
INSERT INTO talmo_fin.titulo_pagar VALUES (13, 1, 1, 12, 'N', '2026-01-01 00:00:00', 100);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (14, 13, 57, NULL, 100);
INSERT INTO talmo_mat.nota_entrada VALUES (13, 2, 1, 1, 'F', '2025-05-05 00:00:00', 200);
INSERT INTO talmo_mat.item_entrada VALUES (14, 13, 101, 2, 'KG', 200, NULL, NULL, NULL, NULL, NULL);
INSERT INTO talmo_fin.titulo_pagar VALUES (14, 2, 1, 13, 'N', '2025-05-05 00:00:00', 200);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (15, 14, 57, NULL, 200);
)";

// Sales: note 1 (state I) with two items shared by receivables 20 and 21;
// receivable 22 without note; 23 on a note in state C; 24 of origin D; 25 of
// company 2.
inline constexpr const char* kVendas = R"(
INSERT INTO talmo_nfe.nota_fiscal (id_nota_fiscal, numero) VALUES (1, 1001);
INSERT INTO talmo_nfe.item_nota VALUES (1, 1, 100, 5, 60, 300);
INSERT INTO talmo_nfe.item_nota VALUES (2, 1, 102, 2, 10, 100);
INSERT INTO talmo_mat.nota_saida VALUES (1, 1, NULL, 1, 'I', '2025-04-01 00:00:00', 400);
INSERT INTO talmo_nfe.nota_fiscal (id_nota_fiscal, numero) VALUES (2, 1002);
INSERT INTO talmo_nfe.item_nota VALUES (3, 2, 100, 1, 12, 70);
INSERT INTO talmo_mat.nota_saida VALUES (2, 1, NULL, 2, 'C', '2025-04-01 00:00:00', 70);
INSERT INTO talmo_fin.titulo_receber VALUES (20, 1, 1, 1, 1, 400, 'F', '2025-04-01 00:00:00', 240);
INSERT INTO talmo_fin.titulo_receber VALUES (21, 1, 1, 1, 1, 400, 'F', '2025-04-01 00:00:00', 160);
INSERT INTO talmo_fin.titulo_receber VALUES (22, 1, 1, 1, 1, 400, 'F', '2025-04-02 00:00:00', 50);
INSERT INTO talmo_fin.titulo_receber VALUES (23, 1, 1, 1, 1, 400, 'F', '2025-04-03 00:00:00', 70);
INSERT INTO talmo_fin.titulo_receber VALUES (24, 1, 1, 1, 1, 400, 'D', '2025-04-04 00:00:00', 99);
INSERT INTO talmo_fin.titulo_receber VALUES (25, 2, 1, 1, 1, 400, 'F', '2025-04-05 00:00:00', 77);
INSERT INTO talmo_fin.relacionamento_titulo_receber VALUES (1, 20, 1);
INSERT INTO talmo_fin.relacionamento_titulo_receber VALUES (2, 21, 1);
INSERT INTO talmo_fin.relacionamento_titulo_receber VALUES (3, 23, 2);
)";

// One fixture for all thirteen branches. Every row that a branch must leave
// out carries 1000 (or a distinct amount) so that counting it shows.
// titulo_receber: sequencial, empresa, cliente, especie cobranca, especie
// titulo, empenho, origem, emissao, valor.
inline constexpr const char* kFinanceiro = R"(
INSERT INTO talmo_mat.nota_entrada VALUES (60, 1, 1, 1, 'F', '2025-06-01 00:00:00', 80);
INSERT INTO talmo_mat.nota_entrada VALUES (61, 1, 1, 1, 'F', '2025-06-02 00:00:00', 1000);
INSERT INTO talmo_mat.nota_entrada VALUES (62, 2, 1, 1, 'F', '2025-06-02 00:00:00', 500);
INSERT INTO talmo_ven.boletim_ocorrencia_dev VALUES (1, 1, 60);
INSERT INTO talmo_ven.boletim_ocorrencia_dev VALUES (2, 99, 61);
INSERT INTO talmo_ven.boletim_ocorrencia_dev VALUES (3, 1, 62);
INSERT INTO talmo_mat.nota_saida VALUES (60, 1, 1, NULL, 'I', '2025-06-01 00:00:00', 70);
INSERT INTO talmo_mat.nota_saida VALUES (61, 2, 1, NULL, 'I', '2025-06-01 00:00:00', 1000);
INSERT INTO talmo_mat.nota_saida VALUES (62, 1, 1, NULL, 'C', '2025-06-01 00:00:00', 1000);
INSERT INTO talmo_mat.nota_saida VALUES (63, 1, 99, NULL, 'I', '2025-06-01 00:00:00', 5);
INSERT INTO talmo_mat.nota_saida VALUES (64, 1, 1, NULL, 'I', '2026-06-01 00:00:00', 1000);
INSERT INTO talmo_mat.nota_devolucao VALUES (60, 60, NULL);
INSERT INTO talmo_mat.nota_devolucao VALUES (61, 61, NULL);
INSERT INTO talmo_mat.nota_devolucao VALUES (62, 62, NULL);
INSERT INTO talmo_mat.nota_devolucao VALUES (63, 63, NULL);
INSERT INTO talmo_mat.nota_devolucao VALUES (64, 64, NULL);
INSERT INTO talmo_fin.titulo_receber VALUES (70, 1, 1, 1, 1, 400, 'F', '2025-01-10 00:00:00', 500);
INSERT INTO talmo_fin.titulo_receber VALUES (71, 2, 1, 1, 1, 400, 'F', '2025-01-10 00:00:00', 500);
INSERT INTO talmo_fin.titulo_receber VALUES (72, 1, 1, 1, 1, 400, 'D', '2025-02-10 00:00:00', 33);
INSERT INTO talmo_fin.titulo_receber VALUES (73, 1, 1, 1, 1, 400, 'T', '2024-02-10 00:00:00', 1000);
INSERT INTO talmo_fin.titulo_receber VALUES (74, 2, 1, 1, 1, 400, 'D', '2025-02-10 00:00:00', 1000);
INSERT INTO talmo_fin.titulo_receber VALUES (75, 1, 1, 1, 1, 400, 'F', '2024-02-10 00:00:00', 1000);
INSERT INTO talmo_fin.relacionamento_titulo_receber VALUES (75, 75, 62);
INSERT INTO talmo_fin.recebimento_fatura VALUES (1, 70, 2, '2025-06-01 00:00:00', 90);
INSERT INTO talmo_fin.recebimento_fatura VALUES (2, 70, 1, '2025-06-01 00:00:00', 1000);
INSERT INTO talmo_fin.recebimento_fatura VALUES (3, 73, 2, '2025-06-01 00:00:00', 1000);
INSERT INTO talmo_fin.recebimento_fatura VALUES (4, 75, 2, '2025-06-01 00:00:00', 1000);
INSERT INTO talmo_fin.instrucao_titulo VALUES (1, 70, 10, '2025-06-01 00:00:00', '12.5');
INSERT INTO talmo_fin.instrucao_titulo VALUES (2, 70, 12, '2025-06-01 00:00:00', '1000');
INSERT INTO talmo_fin.instrucao_titulo VALUES (3, 70, 36, '2025-06-01 00:00:00', '7');
INSERT INTO talmo_fin.instrucao_titulo VALUES (4, 70, 40, '2025-06-01 00:00:00', '1000');
INSERT INTO talmo_fin.instrucao_titulo VALUES (5, 71, 10, '2025-06-01 00:00:00', '1000');
INSERT INTO talmo_fin.instrucao_titulo VALUES (6, 71, 36, '2025-06-01 00:00:00', '1000');
INSERT INTO talmo_fin.movimento_bancario VALUES (30, 1, 1, 1, NULL, NULL, 'R', '2025-06-01 00:00:00', 100);
INSERT INTO talmo_fin.recebimento_titulo VALUES (1, 70, 1, 30, '2025-06-01 00:00:00', 3, 1, 5, 2);
INSERT INTO talmo_fin.movimento_bancario VALUES (32, 1, 1, 1, NULL, NULL, 'M', '2025-06-01 00:00:00', 100);
INSERT INTO talmo_fin.credito_indefinido VALUES (1, 32, 'I', 95);
INSERT INTO talmo_fin.recebimento_titulo VALUES (2, 70, 1, 30, '2025-06-01 00:00:00', 1, 0, 4, 0);
INSERT INTO talmo_fin.credito_identificado VALUES (1, 1, 2);
INSERT INTO talmo_fin.movimento_bancario VALUES (33, 1, 1, 1, NULL, NULL, 'M', '2025-06-01 00:00:00', 1000);
INSERT INTO talmo_fin.credito_indefinido VALUES (2, 33, 'X', 1);
INSERT INTO talmo_fin.movimento_bancario VALUES (34, 2, 1, 1, NULL, NULL, 'M', '2025-06-01 00:00:00', 1000);
INSERT INTO talmo_fin.credito_indefinido VALUES (3, 34, 'A', 1);
INSERT INTO talmo_fin.titulo_pagar VALUES (80, 1, 1, NULL, 'N', '2025-05-01 00:00:00', 300);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (80, 80, 57, NULL, 200);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (81, 80, 300, NULL, 100);
INSERT INTO talmo_fin.titulo_pagar VALUES (81, 1, 1, NULL, 'N', '2025-05-01 00:00:00', 200);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (82, 81, 57, NULL, 100);
INSERT INTO talmo_fin.titulo_pagar VALUES (82, 1, 1, NULL, 'A', '2025-05-01 00:00:00', 100);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (83, 82, 57, NULL, 100);
INSERT INTO talmo_fin.movimento_bancario VALUES (31, 1, 2, 1, NULL, NULL, 'P', '2025-06-01 00:00:00', 290);
INSERT INTO talmo_fin.pagamento_titulo VALUES (30, 80, 31, 1, '2025-06-01 00:00:00', 290, 10, 5, 1, 2);
INSERT INTO talmo_fin.pagamento_titulo VALUES (31, 81, 31, 1, '2025-06-01 00:00:00', 90, 10.01, 0, 0, 0);
INSERT INTO talmo_fin.pagamento_titulo VALUES (32, 82, 31, 1, '2025-06-01 00:00:00', 90, 1000, 0, 1000, 0);
INSERT INTO talmo_fin.pagamento_fatura VALUES (1, 80, 2, '2025-06-01 00:00:00', 30);
INSERT INTO talmo_fin.pagamento_fatura VALUES (2, 80, 2, '2025-06-01 00:00:00', 1000);
INSERT INTO talmo_fin.pagamento_fatura VALUES (3, 80, 1, '2025-06-01 00:00:00', 1000);
INSERT INTO talmo_mat.nota_devolucao_abatimento VALUES (1, 60, 2);
INSERT INTO talmo_fin.historico_ocorrencia VALUES (1, 80, 5, '2025-06-01 00:00:00', '9');
INSERT INTO talmo_fin.historico_ocorrencia VALUES (2, 80, 6, '2025-06-01 00:00:00', '1000');
)";

// movimento_bancario columns: sequencial, conta corrente, especie, historico,
// empenho, objeto de custo, origem, data, valor.
inline constexpr const char* kDespesas = R"(
INSERT INTO talmo_fin.movimento_bancario VALUES (1, 1, 2, 1, NULL, 1, 'M', '2025-02-01 00:00:00', 1000);
INSERT INTO talmo_fin.movimento_bancario VALUES (2, 1, 1, 1, 302, NULL, 'M', '2025-02-02 00:00:00', 200);
INSERT INTO talmo_fin.movimento_bancario VALUES (3, 1, 2, 2, 300, 1, 'M', '2025-02-03 00:00:00', 1);
INSERT INTO talmo_fin.movimento_bancario VALUES (4, 66, 2, 1, 300, 1, 'M', '2025-02-04 00:00:00', 2);
INSERT INTO talmo_fin.movimento_bancario VALUES (5, 1, 2, 1, 300, 1, 'P', '2025-02-05 00:00:00', 4);
INSERT INTO talmo_fin.movimento_bancario VALUES (6, 1, 2, 1, 300, 1, NULL, '2025-02-06 00:00:00', 8);
INSERT INTO talmo_fin.movimento_bancario VALUES (7, 1, 3, 1, 300, 1, 'M', '2025-02-07 00:00:00', 16);
INSERT INTO talmo_fin.movimento_bancario VALUES (8, 1, 2, 3, NULL, 1, 'M', '2025-02-08 00:00:00', 32);
INSERT INTO talmo_fin.movimento_bancario VALUES (9, 2, 2, 1, 301, 2, 'M', '2025-02-09 00:00:00', 300);
INSERT INTO talmo_fin.movimento_bancario VALUES (10, 1, 2, 1, 300, 1, 'M', '2026-01-01 00:00:00', 64);
INSERT INTO talmo_fin.movimento_bancario VALUES (11, 1, 2, 1, 301, 1, 'M', '2025-02-11 00:00:00', 50);
INSERT INTO talmo_fin.titulo_pagar VALUES (40, 1, 1, NULL, 'N', '2025-03-01 00:00:00', 1000);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (40, 40, 301, 2, 600);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (41, 40, 57, NULL, 300);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (42, 40, 49, NULL, 100);
INSERT INTO talmo_fin.movimento_bancario VALUES (20, 1, 2, 1, NULL, NULL, 'P', '2025-03-01 00:00:00', 500);
INSERT INTO talmo_fin.pagamento_titulo VALUES (20, 40, 20, 1, '2025-03-01 00:00:00', 500, 0, 0, 0, 0);
INSERT INTO talmo_fin.titulo_pagar VALUES (41, 1, 1, NULL, 'A', '2025-03-01 00:00:00', 10);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (43, 41, 301, NULL, 10);
INSERT INTO talmo_fin.movimento_bancario VALUES (21, 1, 2, 1, NULL, NULL, 'P', '2025-03-02 00:00:00', 10);
INSERT INTO talmo_fin.pagamento_titulo VALUES (21, 41, 21, 1, '2025-03-02 00:00:00', 10, 0, 0, 0, 0);
INSERT INTO talmo_fin.titulo_pagar VALUES (42, 1, 1, NULL, NULL, '2025-03-01 00:00:00', 10);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (44, 42, 301, NULL, 10);
INSERT INTO talmo_fin.movimento_bancario VALUES (22, 1, 2, 1, NULL, NULL, 'P', '2025-03-03 00:00:00', 10);
INSERT INTO talmo_fin.pagamento_titulo VALUES (22, 42, 22, 1, '2025-03-03 00:00:00', 10, 0, 0, 0, 0);
INSERT INTO talmo_fin.titulo_pagar VALUES (50, 1, 1, NULL, 'A', '2025-04-01 00:00:00', 200);
INSERT INTO talmo_fin.custo_titulo_pagar VALUES (50, 50, 300, 1, 200);
INSERT INTO talmo_fin.adiantamento_fornecedor VALUES (1, 50, 200);
INSERT INTO talmo_mat.nota_entrada VALUES (50, 1, 1, 1, 'F', '2025-05-01 00:00:00', 150);
INSERT INTO talmo_mat.vencimentos_nota VALUES (1, 50, 50, 150);
)";

} // namespace talmo::income::test::fixture
